#include "services/logservice.h"

#include "platform/console.h"
#include "platform/controlescape.h"
#include "platform/platform.h"
#include "platform/privatefiles.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace lumarquill
{
namespace
{
// The path keeps its native form: wide characters on Windows, elsewhere the bytes QFile itself
// would use, so both libraries address the same file. fromFsPath is the reverse.
std::filesystem::path toFsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromFsPath(const std::filesystem::path &path)
{
#ifdef Q_OS_WIN
    // The iterator joins the folder and the name with a backslash; Qt's paths use forward slashes throughout.
    return QDir::fromNativeSeparators(QString::fromStdWString(path.native()));
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

const QString filePrefix = QStringLiteral("log_");
const QString fileSuffix = QStringLiteral(".txt");
}

LogService &LogService::instance()
{
    // A local static is built on the first call, once even when threads race. Being a pointer that
    // is not deleted, it stays usable while other statics are destroyed at exit.
    static LogService *service = new LogService({
        [] { return QDateTime::currentDateTime(); },
        [] { return Platform::instance().knownFolders().documents(); },
    });
    return *service;
}

// now and documentsFolder are called without a check and must be set; only listingFault may be
// empty.
LogService::LogService(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

void LogService::init()
{
    // Only success sets the flag, so a call after a failed attempt tries everything again.
    if (m_initialized)
        return;

    const std::optional<QString> documents = m_dependencies.documentsFolder();
    if (!documents) {
        console::line(QStringLiteral("Failed to initialize logging service: the documents folder is not available"));
        return;
    }
    // Joined with "/" as plain text, whatever the platform's own separator.
    const QString folder = *documents + QStringLiteral("/logs");
    if (QString error; !privatefiles::makeFolder(folder, &error)) {
        console::line(QStringLiteral("Failed to initialize logging service: ") + error);
        return;
    }
    // Entries name the user's prompts and addresses: the folder is theirs alone, also when an older version made it.
    privatefiles::restrict(folder);

    // A failed clean-up does not stop the set-up.
    cleanUp(folder);

    // The date is read once, so all entries of this run go to the file opened here.
    const QString date = m_dependencies.now().date().toString(QStringLiteral("yyyy-MM-dd"));
    auto sink = std::make_unique<QFile>(folder + u'/' + filePrefix + date + fileSuffix);
    // Append, never truncate: a second start on the same day continues the day's file.
    if (!sink->open(QIODevice::WriteOnly | QIODevice::Append, privatefiles::filePermissions)) {
        console::line(QStringLiteral("Failed to initialize logging service: ") + sink->errorString());
        return;
    }
    // The permissions given to open apply only to a file it creates; this covers one that already
    // existed.
    privatefiles::restrict(sink->fileName());
    m_logFilePath = sink->fileName();
    m_sink = std::move(sink);
    // Must come after m_sink is set and before the first entry, since writeEntry returns early
    // while the flag is false and uses m_sink without a check once it is true.
    m_initialized = true;
    writeEntry(QStringLiteral("Logging service initialized"));
}

void LogService::cleanUp(const QString &folder)
{
    // 604800000000 / 1000 is 604800000 ms, seven days back from the current time of day, not from
    // midnight.
    const QDateTime cutOff = m_dependencies.now().addMSecs(-retentionMicroseconds / 1000);

    // Stepped through with error codes, never exceptions: a listing that fails at any point, even after some
    // entries, ends the clean-up with its console line, and start-up goes on.
    std::error_code listError;
    std::filesystem::directory_iterator entry(toFsPath(folder), listError);
    injectListingFault(0, listError);
    const std::filesystem::directory_iterator end;
    for (int step = 1; !listError && entry != end; ++step) {
        cleanUpEntry(*entry, cutOff);
        // increment sets listError on failure and clears it on success, so the loop condition sees
        // the state of the latest step.
        entry.increment(listError);
        injectListingFault(step, listError);
    }
    if (listError)
        console::line(QStringLiteral("Error during log cleanup: ") + QString::fromStdString(listError.message()));
}

void LogService::injectListingFault(int step, std::error_code &error) const
{
    // A real error is kept; an injected one is asked for only when the step itself succeeded.
    if (!error && m_dependencies.listingFault)
        error = m_dependencies.listingFault(step);
}

void LogService::cleanUpEntry(const std::filesystem::directory_entry &entry, const QDateTime &cutOff)
{
    std::error_code typeError;
    // Also false when the type cannot be read, so such an entry is left alone.
    if (!entry.is_regular_file(typeError))
        return;
    const QString path = fromFsPath(entry.path());
    const QString name = fromFsPath(entry.path().filename());
    if (!name.startsWith(filePrefix) || !name.endsWith(fileSuffix))
        return;

    // For "log_2024-05-03.txt", 18 - 4 - 4 leaves the 10 characters of the date. Prefix and suffix
    // cannot overlap, so the length is never negative.
    const QString dateText = name.mid(filePrefix.size(), name.size() - filePrefix.size() - fileSuffix.size());
    const QDate date = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        console::line(QStringLiteral("Could not parse date from log file: ") + name);
        return;
    }
    // A file counts from the start of its day: at noon on 10 May the cut-off is noon on 3 May, so
    // the file of 3 May goes and that of 4 May stays.
    if (date.startOfDay() >= cutOff)
        return;
    if (!QFile::remove(path)) {
        console::line(QStringLiteral("Could not parse date from log file: ") + name);
        return;
    }
    console::line(QStringLiteral("Deleted old log file: ") + path);
}

void LogService::info(const QString &message)
{
    writeEntry(QStringLiteral("INFO: ") + escapeControls(message));
}

void LogService::warning(const QString &message)
{
    writeEntry(QStringLiteral("WARNING: ") + escapeControls(message));
}

void LogService::debug(const QString &message)
{
    writeEntry(QStringLiteral("DEBUG: ") + escapeControls(message));
}

void LogService::error(const QString &message, const std::optional<QString> &err, const std::optional<QString> &trace)
{
    // The entry's own line breaks (before "Error:", before "Stack trace:" and between the trace's frames) are its
    // structure; every other control character in the texts is escaped like in any entry.
    QString text = QStringLiteral("ERROR: ") + escapeControls(message);
    if (err)
        text += QStringLiteral("\nError: ") + escapeControls(*err);
    if (trace) {
        // Split before escaping, or the breaks between frames would be escaped as well.
        QStringList frames = trace->split(u'\n');
        for (QString &frame : frames)
            frame = escapeControls(frame);
        text += QStringLiteral("\nStack trace:\n") + frames.join(u'\n');
    }
    writeEntry(text);
}

void LogService::writeEntry(const QString &entryText)
{
    if (!m_initialized)
        return;
    const QString stamp = m_dependencies.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QByteArray entry = (u'[' + stamp + QStringLiteral("] ") + entryText + u'\n').toUtf8();
    // Flushed per entry, so an entry does not wait in QFile's buffer and a failure shows up here,
    // with the entry that caused it.
    if (m_sink->write(entry) != entry.size() || !m_sink->flush()) {
        console::line(QStringLiteral("Failed to write to log file: ") + m_sink->errorString());
        m_sink->unsetError();
    }
}

bool LogService::isInitialized() const
{
    return m_initialized;
}

QString LogService::logFilePath() const
{
    return m_logFilePath;
}
}
