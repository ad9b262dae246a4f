/*
 * Keeps a count and a last use per prompt in memory, turns them into a weight that fades with
 * time, and saves them as JSON. recordUse changes the map, notifies, and queues a write on a pool
 * of one thread. The write works on snapshots of the entries and the library, leaves out prompts
 * the library lacks, and posts dropped ids and errors back to the store's own thread, so m_entries
 * is changed there alone. load replaces the map when it reads entries, so it belongs before the
 * first recordUse.
 */
#include "picker/usagestore.h"

#include "model/jsonwriter.h"
#include "model/timestamp.h"
#include "services/logservice.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <limits>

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
    // Queued tasks hold this and read m_newestWrite, so they must end before the members are
    // destroyed.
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

void UsageStore::load()
{
    // A missing file is the normal first start: no error is logged and nothing is notified.
    if (!m_filePath || !QFileInfo::exists(*m_filePath))
        return;
    QFile file(*m_filePath);
    Decoded decoded;
    if (file.open(QIODevice::ReadOnly))
        decoded = decode(file.readAll());
    else
        decoded.error = QStringLiteral("it cannot be opened: ") + file.errorString();
    // An error does not end the load: when one entry of ten is bad, the file is set aside and the
    // other nine are still taken below.
    if (decoded.error) {
        // Kept as it is under another name before anything replaces it; what could be read is used.
        const QString aside = promptfile::besidePath(*m_filePath, QStringLiteral("unreadable"), Timestamp::now());
        if (const std::optional<QString> keepError = promptfile::keepAside(*m_filePath, aside)) {
            // Nothing sets this back, so writeSoon returns early for the rest of this store's life
            // and use is remembered in memory only.
            m_writable = false;
            log().error(QStringLiteral("The usage file %1 cannot be read and could not be kept aside; it is left as it is and use is not saved")
                            .arg(*m_filePath),
                        *decoded.error + QStringLiteral("; ") + *keepError);
        } else {
            log().warning(QStringLiteral("The usage file %1 cannot be read (%2); it is kept as %3").arg(*m_filePath, *decoded.error, aside));
        }
    }
    if (decoded.entries.isEmpty())
        return;
    m_entries = std::move(decoded.entries);
    Q_EMIT changed();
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
    if (!m_filePath || !m_writable)
        return;
    // Taken before the task is queued, so a task still waiting sees that it is outdated: if 7 has
    // not begun when 8 is taken, 7 returns at once and 8 writes its own fuller snapshot.
    const quint64 serial = ++m_newestWrite;
    const QString path = *m_filePath;
    const promptfile::WriteFunction write = m_dependencies.writeFile;
    // The entries and the library are captured as implicitly shared copies, so the task reads a
    // fixed state while the store's thread goes on changing its own. The future is discarded
    // because results come back through the queued calls below.
    static_cast<void>(QtConcurrent::run(&m_writerPool, [this, path, entries = m_entries, library = m_library, serial, write] {
        // A newer write, already waiting, writes everything this one holds.
        if (serial != m_newestWrite.load())
            return;
        const UsageMap kept = library ? onlyIn(*library, entries) : entries;
        // The sizes can differ only when a library was set, which is why *library may be read
        // inside. kept is a subset of entries, so equal sizes mean that nothing was dropped.
        if (kept.size() != entries.size()) {
            QStringList dropped;
            for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                if (!kept.contains(it.key()))
                    dropped.append(it.key());
            }
            // The captured library also keeps its data alive until the call runs, so the address
            // compared in dropEntries cannot have been reused by another list.
            QMetaObject::invokeMethod(this, [this, dropped, library = *library] { dropEntries(dropped, library); }, Qt::QueuedConnection);
        }
        const std::optional<QString> error = write(path, encode(kept), {});
        if (!error)
            return;
        // Logging and the signal are queued to the store's thread, so receivers of writeFailed are
        // not called from the writer thread.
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
