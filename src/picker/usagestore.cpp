#include "picker/usagestore.h"

#include "model/jsonwriter.h"
#include "model/timestamp.h"
#include "services/logservice.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace lumarquill::picker
{
namespace
{
constexpr int fileFormat = 1;

QString timeText(const QDateTime &when)
{
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// The file: {"format":1,"prompts":{"<id>":{"count":3,"lastUsed":"2026-05-01T09:30:00.000Z"},...}}, ids sorted
// so that the same use gives the same bytes.
QByteArray encode(const UsageMap &entries)
{
    QStringList ids = entries.keys();
    std::sort(ids.begin(), ids.end());
    JsonWriter writer;
    writer.startObject();
    writer.key("format");
    writer.integer(fileFormat);
    writer.key("prompts");
    writer.startObject();
    for (const QString &id : std::as_const(ids)) {
        // On a const hash, operator[] returns a copy and inserts nothing; the reference keeps that
        // copy alive for the loop's body.
        const UsageEntry &entry = entries[id];
        const QByteArray key = id.toUtf8();
        writer.key({key.constData(), size_t(key.size())});
        writer.startObject();
        writer.key("count");
        writer.integer(entry.count);
        writer.key("lastUsed");
        writer.string(timeText(entry.lastUsed));
        writer.endObject();
    }
    writer.endObject();
    writer.endObject();
    return writer.toByteArray();
}

// The entries of the prompts in the library. Looks each prompt up among the entries (a few, one per prompt ever
// copied) rather than making a set of the library's ids.
UsageMap onlyIn(const QList<Prompt> &library, const UsageMap &entries)
{
    // With entries for a and b and a library of a and c, only a is kept. An empty library keeps
    // nothing.
    UsageMap kept;
    if (entries.isEmpty())
        return kept;
    kept.reserve(entries.size());
    for (const Prompt &prompt : library) {
        const auto it = entries.constFind(prompt.id());
        if (it != entries.cend())
            kept.insert(it.key(), *it);
    }
    return kept;
}

struct Decoded {
    UsageMap entries;
    std::optional<QString> error; // the first thing that could not be read; entries holds the rest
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
    const QJsonValue prompts = document.object().value(QStringLiteral("prompts"));
    if (!document.isObject() || !prompts.isObject()) {
        decoded.error = QStringLiteral("no \"prompts\" object");
        return decoded;
    }
    const QJsonObject object = prompts.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonObject fields = it.value().toObject();
        const double count = fields.value(QStringLiteral("count")).toDouble(-1);
        const QDateTime lastUsed = QDateTime::fromString(fields.value(QStringLiteral("lastUsed")).toString(), Qt::ISODateWithMs);
        // A missing or non-numeric count became -1 and fails here, as does 2.5. The range is
        // checked before int(count), because converting a double that does not fit is undefined.
        // One bad entry is skipped without losing the others, and only the first is reported.
        if (it.key().isEmpty() || count < 1 || count > std::numeric_limits<int>::max() || count != std::floor(count) || !lastUsed.isValid()) {
            if (!decoded.error)
                decoded.error = QStringLiteral("the entry \"%1\" cannot be read").arg(it.key());
            continue;
        }
        decoded.entries.insert(it.key(), {int(count), lastUsed.toUTC()});
    }
    return decoded;
}
}

double frecency(const UsageEntry &entry, const QDateTime &now)
{
    if (entry.count <= 0)
        return 0;
    // A last use in the future, as after the clock was set back, counts as age 0, so the weight
    // never exceeds the count. Four copies, the last 60 days ago, weigh 4 * 2^-2 = 1; one more
    // copy now makes it 5, since the age is that of the last use alone.
    const double ageDays = std::max<qint64>(0, entry.lastUsed.msecsTo(now)) / 86400000.0;
    return entry.count * std::exp2(-ageDays / frecencyHalfLifeDays);
}

UsageStore::UsageStore(std::optional<QString> filePath, QObject *parent)
    : UsageStore(std::move(filePath), Dependencies{}, parent)
{
}

UsageStore::UsageStore(std::optional<QString> filePath, Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_dependencies(std::move(dependencies))
{
    if (!m_dependencies.writeFile)
        m_dependencies.writeFile = &promptfile::writeAtomically;
    // With a single thread the writes run one after another in the order queued, so an older
    // snapshot cannot replace a newer file.
    m_writerPool.setMaxThreadCount(1);
}

UsageStore::~UsageStore()
{
    // A read still under way is finished here, so that uses recorded meanwhile are merged and written.
    m_closing = true;
    waitForWrites();
    if (m_loading)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    waitForWrites();
}

std::optional<QString> UsageStore::pathBeside(const std::optional<QString> &promptFilePath)
{
    if (!promptFilePath)
        return std::nullopt;
    // For "/a/b/prompts.json" this gives "/a/b/usage.json".
    return QFileInfo(*promptFilePath).path() + QStringLiteral("/usage.json");
}

LogService &UsageStore::log() const
{
    return m_dependencies.log ? *m_dependencies.log : LogService::instance();
}

// What the writer thread found in the file, for the UI thread to apply and log.
struct UsageStore::LoadResult {
    Decoded decoded;
    std::optional<QString> refusal; // not a file that can be read at all; left as it is
    std::optional<QString> aside;   // where an unreadable file was kept
    std::optional<QString> keepError;
};

namespace
{
QByteArray readCapped(QFile &file, qint64 maxSize, std::optional<QString> &error)
{
    // Never more than one byte past the limit, however large the file is or grows while it is read.
    QByteArray bytes = file.read(maxSize + 1);
    if (bytes.size() > maxSize)
        error = QStringLiteral("it is larger than %1 bytes").arg(maxSize);
    return bytes;
}
}

void UsageStore::load()
{
    if (m_loading)
        return;
    m_loading = true;
    const std::optional<QString> path = m_filePath;
    const qint64 maxSize = m_dependencies.maxFileSize;
    static_cast<void>(QtConcurrent::run(&m_writerPool, [this, path, maxSize] {
        LoadResult result;
        const QFileInfo info(path.value_or(QString()));
        if (path && info.exists() && !info.isFile()) {
            // A pipe would block the read for good, and a device or folder holds no use: neither is opened.
            result.refusal = QStringLiteral("it is not a regular file");
        } else if (path && info.exists()) {
            QFile file(*path);
            if (!file.open(QIODevice::ReadOnly))
                result.decoded.error = QStringLiteral("it cannot be opened: ") + file.errorString();
            else {
                const QByteArray bytes = readCapped(file, maxSize, result.decoded.error);
                if (!result.decoded.error)
                    result.decoded = decode(bytes);
            }
            if (result.decoded.error) {
                // Kept as it is under another name before anything replaces it; what could be read is used.
                result.aside = promptfile::besidePath(*path, QStringLiteral("unreadable"), Timestamp::now());
                result.keepError = promptfile::keepAside(*path, *result.aside);
            }
        }
        QMetaObject::invokeMethod(this, [this, result] { applyLoaded(result); }, Qt::QueuedConnection);
    }));
}

void UsageStore::applyLoaded(const LoadResult &result)
{
    m_loading = false;
    const QString path = m_filePath.value_or(QString());
    if (result.refusal) {
        m_writable = false;
        log().warning(QStringLiteral("The usage file %1 cannot be read (%2); it is left as it is and use is not saved").arg(path, *result.refusal));
    } else if (result.decoded.error && result.keepError) {
        m_writable = false;
        log().error(QStringLiteral("The usage file %1 cannot be read and could not be kept aside; it is left as it is and use is not saved").arg(path),
                    *result.decoded.error + QStringLiteral("; ") + *result.keepError);
    } else if (result.decoded.error) {
        log().warning(QStringLiteral("The usage file %1 cannot be read (%2); it is kept as %3").arg(path, *result.decoded.error, *result.aside));
    }
    // Uses recorded while the file was read come on top of what it holds.
    const UsageMap meanwhile = std::exchange(m_entries, result.decoded.entries);
    for (auto it = meanwhile.cbegin(); it != meanwhile.cend(); ++it) {
        UsageEntry &entry = m_entries[it.key()];
        entry.count = int(std::min<qint64>(qint64(entry.count) + it->count, std::numeric_limits<int>::max()));
        if (!entry.lastUsed.isValid() || it->lastUsed > entry.lastUsed)
            entry.lastUsed = it->lastUsed;
    }
    if (!meanwhile.isEmpty())
        writeSoon();
    if (m_closing)
        return;
    if (!result.decoded.entries.isEmpty())
        Q_EMIT changed();
    Q_EMIT loaded();
}

void UsageStore::recordUse(const QString &promptId, const QDateTime &when)
{
    if (promptId.isEmpty())
        return;
    UsageEntry &entry = m_entries[promptId];
    // Stops at the largest int, since going past it would be undefined and decode accepts nothing
    // larger.
    if (entry.count < std::numeric_limits<int>::max())
        ++entry.count;
    const QDateTime utc = when.toUTC();
    // Uses may arrive out of order: an earlier moment still adds to the count but does not move
    // the last use back.
    if (!entry.lastUsed.isValid() || utc > entry.lastUsed)
        entry.lastUsed = utc;
    Q_EMIT changed();
    writeSoon();
}

double UsageStore::frecency(const QString &promptId, const QDateTime &now) const
{
    const auto it = m_entries.constFind(promptId);
    return it == m_entries.cend() ? 0.0 : picker::frecency(*it, now);
}

void UsageStore::setLibrary(QList<Prompt> prompts)
{
    // An empty list is a library too, and the next write then drops all entries; only the unset
    // optional means that the library is not yet known. No write is started here.
    m_library = std::move(prompts);
}

void UsageStore::writeSoon()
{
    if (!m_filePath || !m_writable || m_loading)
        return;
    const quint64 serial = ++m_newestWrite;
    const QString path = *m_filePath;
    const promptfile::WriteFunction write = m_dependencies.writeFile;
    static_cast<void>(QtConcurrent::run(&m_writerPool, [this, path, entries = m_entries, library = m_library, serial, write] {
        // A newer write, already waiting, writes everything this one holds.
        if (serial != m_newestWrite.load())
            return;
        const UsageMap kept = library ? onlyIn(*library, entries) : entries;
        if (kept.size() != entries.size()) {
            QStringList dropped;
            for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                if (!kept.contains(it.key()))
                    dropped.append(it.key());
            }
            QMetaObject::invokeMethod(this, [this, dropped, library = *library] { dropEntries(dropped, library); }, Qt::QueuedConnection);
        }
        const std::optional<QString> error = write(path, encode(kept), {});
        if (!error)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, path, reason = *error] {
                log().error(QStringLiteral("The usage file %1 could not be written").arg(path), reason);
                Q_EMIT writeFailed(reason);
            },
            Qt::QueuedConnection);
    }));
}

// Compares the lists by data address and size, not by content, which costs the same for a library
// of any size. If the library was replaced meanwhile, the ids stay in memory, and the next write
// checks them against the new list. No write is queued from here, as the task that found the ids
// already leaves them out of what it writes.
void UsageStore::dropEntries(const QStringList &ids, const QList<Prompt> &library)
{
    // Only while the library is still the one they were missing from.
    if (!m_library || m_library->constData() != library.constData() || m_library->size() != library.size())
        return;
    for (const QString &id : ids)
        m_entries.remove(id);
}

void UsageStore::waitForWrites()
{
    // Waits for the writer tasks only; the calls they posted back still need the event loop, so an
    // error or a drop may arrive after this returns.
    m_writerPool.waitForDone();
}
}
