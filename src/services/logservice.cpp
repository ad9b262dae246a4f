#include "services/logservice.h"

#include "platform/console.h"
#include "platform/platform.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace lumarquill
{
namespace
{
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
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

const QString filePrefix = QStringLiteral("log_");
const QString fileSuffix = QStringLiteral(".txt");
}

LogService &LogService::instance()
{
    static LogService *service = new LogService({
        [] { return QDateTime::currentDateTime(); },
        [] { return Platform::instance().knownFolders().documents(); },
    });
    return *service;
}

LogService::LogService(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

void LogService::init()
{
    if (m_initialized)
        return;

    const std::optional<QString> documents = m_dependencies.documentsFolder();
    if (!documents) {
        console::line(QStringLiteral("Failed to initialize logging service: the documents folder is not available"));
        return;
    }
    // Joined with "/" as plain text, whatever the platform's own separator.
    const QString folder = *documents + QStringLiteral("/logs");
    if (!QDir().mkpath(folder)) {
        console::line(QStringLiteral("Failed to initialize logging service: could not create the folder ") + folder);
        return;
    }

    cleanUp(folder);

    const QString date = m_dependencies.now().date().toString(QStringLiteral("yyyy-MM-dd"));
    auto sink = std::make_unique<QFile>(folder + u'/' + filePrefix + date + fileSuffix);
    // Append, never truncate: a second start on the same day continues the day's file.
    if (!sink->open(QIODevice::WriteOnly | QIODevice::Append)) {
        console::line(QStringLiteral("Failed to initialize logging service: ") + sink->errorString());
        return;
    }
    m_logFilePath = sink->fileName();
    m_sink = std::move(sink);
    m_initialized = true;
    writeEntry(QStringLiteral("Logging service initialized"));
}

void LogService::cleanUp(const QString &folder)
{
    const QDateTime cutOff = m_dependencies.now().addMSecs(-retentionMicroseconds / 1000);

    std::error_code listError;
    std::filesystem::directory_iterator entries(toFsPath(folder), listError);
    if (listError) {
        console::line(QStringLiteral("Error during log cleanup: ") + QString::fromStdString(listError.message()));
        return;
    }
    for (const std::filesystem::directory_entry &entry : entries) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
        const QString path = fromFsPath(entry.path());
        const QString name = fromFsPath(entry.path().filename());
        if (!name.startsWith(filePrefix) || !name.endsWith(fileSuffix))
            continue;

        const QString dateText = name.mid(filePrefix.size(), name.size() - filePrefix.size() - fileSuffix.size());
        const QDate date = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) {
            console::line(QStringLiteral("Could not parse date from log file: ") + name);
            continue;
        }
        if (date.startOfDay() >= cutOff)
            continue;
        if (!QFile::remove(path)) {
            console::line(QStringLiteral("Could not parse date from log file: ") + name);
            continue;
        }
        console::line(QStringLiteral("Deleted old log file: ") + path);
    }
}

void LogService::info(const QString &message)
{
    writeEntry(QStringLiteral("INFO: ") + message);
}

void LogService::warning(const QString &message)
{
    writeEntry(QStringLiteral("WARNING: ") + message);
}

void LogService::debug(const QString &message)
{
    writeEntry(QStringLiteral("DEBUG: ") + message);
}

void LogService::error(const QString &message, const std::optional<QString> &err, const std::optional<QString> &trace)
{
    QString text = QStringLiteral("ERROR: ") + message;
    if (err)
        text += QStringLiteral("\nError: ") + *err;
    if (trace)
        text += QStringLiteral("\nStack trace:\n") + *trace;
    writeEntry(text);
}

void LogService::writeEntry(const QString &entryText)
{
    if (!m_initialized)
        return;
    const QString stamp = m_dependencies.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QByteArray entry = (u'[' + stamp + QStringLiteral("] ") + entryText + u'\n').toUtf8();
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
