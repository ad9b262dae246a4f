/*
 * Keeps the last few values typed for each placeholder name in memory and mirrors them to a JSON
 * file through a pool of one thread. Lookups are answered from memory, while reading, writing and
 * erasing the file run as jobs on that pool, in the order they were queued. A read posts its
 * result back to the object's own thread, which merges it with values kept meanwhile, so the
 * entries are touched on that thread only. Each change queues a write of the whole list, and a
 * serial number lets a job skip its work once a newer one is queued.
 */
#include "picker/templatevalues.h"

#include "model/jsonwriter.h"
#include "model/timestamp.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"
#include "services/logservice.h"
#include "store/keptcopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace lumarquill::picker
{
namespace
{
// decode() refuses a file with any other number, so raising this makes load() set existing files
// aside instead of reading them.
constexpr int fileFormat = 1;
// Shared by load(), which names the kept copies with it, and eraseFiles(), which finds them by it;
// if the two differed, forget() would leave copies behind.
const QString unreadableKind = QStringLiteral("unreadable");

// ASCII letters, digits, underscore and hyphen only. rememberOne() silently skips a name that
// fails, but in decode() one such name rejects the whole file.
bool isPlaceholderName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-'))
            return false;
    }
    return true;
}

// The length counts UTF-16 units, so 251 emoji of two units each make 502 and are refused. A value
// of spaces alone passes.
bool keepable(const QString &value)
{
    return !value.isEmpty() && value.size() <= TemplateValues::maxValueLength;
}

// {"format":1,"names":[{"name":"topic","values":["newest",...]},...]}, the name used last first.
QByteArray encode(const QList<TemplateValues::Entry> &entries)
{
    JsonWriter writer;
    writer.startObject();
    writer.key("format");
    writer.integer(fileFormat);
    writer.key("names");
    // Recency is stored only as the order of this array and of each values array, so both must be
    // written as they stand in memory.
    writer.startArray();
    for (const TemplateValues::Entry &entry : entries) {
        writer.startObject();
        writer.key("name");
        writer.string(entry.name);
        writer.key("values");
        writer.startArray();
        for (const QString &value : entry.values)
            writer.string(value);
        writer.endArray();
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
    return writer.toByteArray();
}

struct Decoded {
    QList<TemplateValues::Entry> entries;
    std::optional<QString> error; // the file is ignored whole then
};

Decoded decode(const QByteArray &bytes)
{
    Decoded decoded;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        decoded.error = QStringLiteral("not JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString());
        return decoded;
    }
    const QJsonValue names = document.object().value(QStringLiteral("names"));
    // A missing or non-numeric format reads as 0 and so fails here too. Asking a document that is
    // not an object for its object gives an empty one, which makes the lookup above harmless.
    if (!document.isObject() || document.object().value(QStringLiteral("format")).toInt() != fileFormat || !names.isArray()) {
        decoded.error = QStringLiteral("no \"names\" list of format %1").arg(fileFormat);
        return decoded;
    }
    // Collected apart from the result and handed over only at the end, so an error return halfway
    // leaves decoded.entries empty.
    QList<TemplateValues::Entry> entries;
    for (const QJsonValue &item : names.toArray()) {
        const QString name = item.toObject().value(QStringLiteral("name")).toString();
        const QJsonValue values = item.toObject().value(QStringLiteral("values"));
        if (!isPlaceholderName(name) || !values.isArray()) {
            decoded.error = QStringLiteral("an entry has no placeholder name or no values");
            return decoded;
        }
        // The caps hold whatever wrote the file.
        const bool seen = std::any_of(entries.cbegin(), entries.cend(), [&name](const auto &entry) { return entry.name == name; });
        // The list runs newest first, so the first of two equal names wins and the names past the
        // cap are the oldest.
        if (seen || entries.size() >= TemplateValues::maxNames)
            continue;
        TemplateValues::Entry entry { name, {} };
        for (const QJsonValue &value : values.toArray()) {
            if (!value.isString()) {
                decoded.error = QStringLiteral("a value of \"%1\" is not text").arg(name);
                return decoded;
            }
            const QString text = value.toString();
            // Values that break a rule are skipped without an error: "a", "b", "a", "" gives a, b.
            // A value that is not text rejects the file even after the fifth was taken.
            if (keepable(text) && !entry.values.contains(text) && entry.values.size() < TemplateValues::maxValuesPerName)
                entry.values.append(text);
        }
        // A name left without values is dropped, so hasValues() can go by the entry list alone.
        if (!entry.values.isEmpty())
            entries.append(entry);
    }
    decoded.entries = entries;
    return decoded;
}

// The file and the copies of it kept aside, which hold the same kind of values.
void eraseFiles(const QString &path)
{
    QFile::remove(path);
    const QFileInfo info(path);
    // For template-values.json the prefix is "template-values.unreadable-", which the file in use
    // does not match.
    const QString prefix = info.completeBaseName() + QLatin1Char('.') + unreadableKind + QLatin1Char('-');
    const QDir folder = info.dir();
    for (const QString &name : folder.entryList({ prefix + QStringLiteral("*.json") }, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}
}

TemplateValues::TemplateValues(std::optional<QString> filePath, QObject *parent)
    : TemplateValues(std::move(filePath), Dependencies {}, parent)
{ }

TemplateValues::TemplateValues(std::optional<QString> filePath, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_dependencies(std::move(dependencies))
{
    if (!m_dependencies.writeFile)
        m_dependencies.writeFile = &promptfile::writeAtomically;
    // One thread makes jobs run in the order they were queued; the read, the writes and the
    // erasing in forget() depend on that.
    m_writerPool.setMaxThreadCount(1);
    // Only a stored "false" turns this off; a missing or different setting counts as on.
    m_enabled = settings().value(QString::fromLatin1(enabledKey)) != QStringLiteral("false");
}

TemplateValues::~TemplateValues()
{
    // A read still under way is finished here, so that values kept meanwhile are merged and written.
    m_closing = true;
    // Lets a running read finish and post its result.
    waitForWrites();
    // The event loop can no longer deliver that result to an object being destroyed, so it is
    // delivered here. applyLoaded() may then queue one more write, which the second wait covers.
    if (m_loading)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    waitForWrites();
}

std::optional<QString> TemplateValues::pathBeside(const std::optional<QString> &promptFilePath)
{
    if (!promptFilePath)
        return std::nullopt;
    return QFileInfo(*promptFilePath).path() + QStringLiteral("/template-values.json");
}

LogService &TemplateValues::log() const
{
    return m_dependencies.log ? *m_dependencies.log : LogService::instance();
}

SettingsStore &TemplateValues::settings() const
{
    return m_dependencies.settings ? *m_dependencies.settings : Platform::instance().settings();
}

void TemplateValues::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    settings().setValue(QString::fromLatin1(enabledKey), enabled ? QStringLiteral("true") : QStringLiteral("false"));
    Q_EMIT enabledChanged();
    // The entries are unchanged, but valuesFor() now answers differently, so bindings must ask
    // again.
    notify();
}

QStringList TemplateValues::valuesFor(const QString &name) const
{
    if (!m_enabled)
        return {};
    for (const Entry &entry : m_entries) {
        if (entry.name == name)
            return entry.values;
    }
    return {};
}

// Moves the name to the front of the list and the value to the front of its values. With a, b, c,
// d, e kept, c gives c, a, b, d, e and a new f gives f, a, b, c, d. It neither notifies nor
// writes; the callers do that once after their loops.
void TemplateValues::rememberOne(const QString &name, const QString &value)
{
    if (!isPlaceholderName(name) || !keepable(value))
        return;
    Entry entry { name, {} };
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name == name) {
            entry = m_entries.takeAt(i);
            break;
        }
    }
    entry.values.removeAll(value);
    entry.values.prepend(value);
    while (entry.values.size() > maxValuesPerName)
        entry.values.removeLast();
    m_entries.prepend(entry);
    while (m_entries.size() > maxNames)
        m_entries.removeLast();
}

void TemplateValues::remember(const QStringList &names, const QStringList &values)
{
    if (!m_enabled)
        return;
    // The first field's value ends up the newest of all, as the one read first.
    for (qsizetype i = std::min(names.size(), values.size()) - 1; i >= 0; --i)
        rememberOne(names[i], values[i]);
    notify();
    // Does nothing while the file is being read; applyLoaded() then queues the write.
    writeSoon();
}

void TemplateValues::forget()
{
    m_entries.clear();
    // The running read may already hold the old values, so clearing memory alone would let them
    // return.
    if (m_loading)
        m_forgottenWhileLoading = true;
    notify();
    if (!m_filePath)
        return;
    // Queued behind the writes already started, which the serial makes give way.
    ++m_newestWrite;
    // A value remembered after this queues its write behind the erasing, so the new file holds
    // only what was kept since.
    static_cast<void>(QtConcurrent::run(&m_writerPool, [path = *m_filePath] { eraseFiles(path); }));
}

void TemplateValues::notify()
{
    ++m_revision;
    Q_EMIT changed();
}

// What the writer thread found in the file, for the UI thread to apply and log.
struct TemplateValues::LoadResult {
    Decoded decoded;
    std::optional<QString> refusal; // not a file that can be read at all; left as it is
    std::optional<QString> aside; // where an unreadable file was kept
    std::optional<QString> keepError;
};

void TemplateValues::load()
{
    if (m_loading)
        return;
    m_loading = true;
    m_forgottenWhileLoading = false;
    const std::optional<QString> path = m_filePath;
    const qint64 maxSize = m_dependencies.maxFileSize;
    // Without a path or a file the job still posts an empty result, so loaded() follows in that
    // case as well.
    static_cast<void>(QtConcurrent::run(&m_writerPool, [this, path, maxSize] {
        LoadResult result;
        const QFileInfo info(path.value_or(QString()));
        if (path && info.exists() && !info.isFile()) {
            // A pipe would block the read for good, and a device or folder holds no values: neither is opened.
            result.refusal = QStringLiteral("it is not a regular file");
        } else if (path && info.exists()) {
            QFile file(*path);
            if (!file.open(QIODevice::ReadOnly)) {
                result.decoded.error = QStringLiteral("it cannot be opened: ") + file.errorString();
            } else {
                // Never more than one byte past the limit, however large the file is or grows while it is read.
                const QByteArray bytes = file.read(maxSize + 1);
                // The extra byte tells a file of exactly maxSize bytes, which is accepted, from a
                // larger one.
                if (bytes.size() > maxSize)
                    result.decoded.error = QStringLiteral("it is larger than %1 bytes").arg(maxSize);
                else
                    result.decoded = decode(bytes);
            }
            if (result.decoded.error) {
                result.decoded.entries.clear();
                result.aside = promptfile::besidePath(*path, unreadableKind, Timestamp::now());
                result.keepError = promptfile::keepAside(*path, *result.aside);
            }
        }
        QMetaObject::invokeMethod(
            this, [this, result] { applyLoaded(result); }, Qt::QueuedConnection);
    }));
}

void TemplateValues::applyLoaded(const LoadResult &result)
{
    // Cleared before the merge, because writeSoon() returns early while it is set.
    m_loading = false;
    const QString path = m_filePath.value_or(QString());
    if (result.refusal) {
        m_writable = false;
        log().warning(QStringLiteral("The file of remembered values %1 cannot be read (%2); it is left as it is and values are not saved")
                          .arg(path, *result.refusal));
    } else if (result.decoded.error && result.keepError) {
        m_writable = false;
        log().error(
            QStringLiteral(
                "The file of remembered values %1 cannot be read and could not be kept aside; it is left as it is and values are not saved")
                .arg(path),
            *result.decoded.error + QStringLiteral("; ") + *result.keepError);
    } else if (result.decoded.error) {
        log().warning(QStringLiteral("The file of remembered values %1 cannot be read (%2); it is kept as %3 and ignored")
                          .arg(path, *result.decoded.error, *result.aside));
    }
    const bool forgotten = std::exchange(m_forgottenWhileLoading, false);
    // Values kept while the file was read are newer than its own: they go on top, oldest first.
    const QList<Entry> meanwhile = std::exchange(m_entries, forgotten ? QList<Entry>() : result.decoded.entries);
    // rememberOne() puts each value in front, so both loops run from oldest to newest. If the file
    // holds a, b for a name and d, c were kept meanwhile, c goes in first and then d, giving d, c,
    // a, b.
    for (auto entry = meanwhile.crbegin(); entry != meanwhile.crend(); ++entry) {
        for (auto value = entry->values.crbegin(); value != entry->values.crend(); ++value)
            rememberOne(entry->name, *value);
    }
    if (!meanwhile.isEmpty())
        writeSoon();
    if (m_closing)
        return;
    if (!m_entries.isEmpty())
        notify();
    Q_EMIT loaded();
}

void TemplateValues::writeSoon()
{
    if (!m_filePath || !m_writable || m_loading)
        return;
    // If changes 1, 2 and 3 are queued before the first job starts, jobs 1 and 2 see a newer
    // number and return, and only job 3 writes.
    const quint64 serial = ++m_newestWrite;
    const QString path = *m_filePath;
    const promptfile::WriteFunction write = m_dependencies.writeFile;
    // The entries are encoded here, on the calling thread, so the job works on a snapshot and
    // never reads m_entries.
    static_cast<void>(QtConcurrent::run(&m_writerPool, [this, path, bytes = encode(m_entries), serial, write] {
        // A newer write (or a forget), already waiting, supersedes this one.
        if (serial != m_newestWrite.load())
            return;
        const std::optional<QString> error = write(path, bytes, {});
        if (!error)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, path, reason = *error] {
                log().error(QStringLiteral("The file of remembered values %1 could not be written").arg(path), reason);
                Q_EMIT writeFailed(reason);
            },
            Qt::QueuedConnection);
    }));
}

void TemplateValues::waitForWrites()
{
    // Also waits for a read or an erasing in the queue. Results they posted to this object's
    // thread may still be undelivered when this returns.
    m_writerPool.waitForDone();
}
}
