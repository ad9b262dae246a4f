#pragma once

#include "store/promptfile.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QList>
#include <QStringList>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <optional>

namespace lumarquill
{
class LogService;
}

namespace lumarquill::picker
{
// How often and how lately one prompt was copied from the picker.
struct UsageEntry {
    int count = 0;
    QDateTime lastUsed; // UTC

    friend bool operator==(const UsageEntry &, const UsageEntry &) = default;
};
using UsageMap = QHash<QString, UsageEntry>;

// Copies weigh less the longer ago the last one was: half as much after this many days.
inline constexpr double frecencyHalfLifeDays = 30.0;

// The weight of a prompt's use at the moment now: its count, halved for every half-life since its last use.
[[nodiscard]] double frecency(const UsageEntry &entry, const QDateTime &now);

// The picker's memory of use, kept beside the prompt file in usage.json and never in the prompt records. Loaded
// once at start, on the writer thread: only a regular file of at most maxFileSize bytes is read. Every change is written in full through a temporary file that replaces the old one only once
// it is complete (so a crash mid-write leaves the old file), readable by the user alone. A file that cannot be
// read is kept aside as usage.unreadable-<time stamp>.json and logged before anything replaces it. Lives on the
// UI thread; writes run on a worker thread of its own, in order.
class UsageStore : public QObject
{
    Q_OBJECT

public:
    struct Dependencies {
        LogService *log = nullptr;                // LogService::instance() when null
        promptfile::WriteFunction writeFile = {}; // promptfile::writeAtomically when empty
        qint64 maxFileSize = defaultMaxFileSize;  // a larger file is kept aside as unreadable and use starts afresh
    };
    // About 180 000 prompts copied at least once; reading more would keep the picker waiting for seconds.
    static constexpr qint64 defaultMaxFileSize = 16 * 1024 * 1024;

    // filePath: where usage.json lives; without one (no application-support folder) use is only remembered
    // until the application ends.
    explicit UsageStore(std::optional<QString> filePath, QObject *parent = nullptr);
    UsageStore(std::optional<QString> filePath, Dependencies dependencies, QObject *parent = nullptr);
    // Waits for the writes already started.
    ~UsageStore() override;

    // usage.json in the prompt file's folder.
    [[nodiscard]] static std::optional<QString> pathBeside(const std::optional<QString> &promptFilePath);
    [[nodiscard]] const std::optional<QString> &filePath() const { return m_filePath; }

    // Starts reading the file on the writer thread and returns at once; loaded() follows, and changed() before it
    // when anything was read. Uses recorded meanwhile are added to what the file holds, and nothing is written
    // until the file has been read.
    void load();

    // One more copy of the prompt at the moment when; notifies and writes the file.
    void recordUse(const QString &promptId, const QDateTime &when);
    [[nodiscard]] double frecency(const QString &promptId, const QDateTime &now) const;
    [[nodiscard]] const UsageMap &entries() const { return m_entries; }

    // The prompts of the library: the entries of any other prompt are dropped at the next write. Until this is
    // called (while the library is still loading) nothing is dropped. The list is only kept (it is shared, not
    // copied); the writer thread looks the entries up in it, so a library of any size costs the UI thread nothing.
    void setLibrary(QList<Prompt> prompts);

    // Blocks until every write started so far has finished (closing, tests).
    void waitForWrites();

Q_SIGNALS:
    void changed();
    // The read that load() started has ended, whatever it found.
    void loaded();
    // A write failed (reason); the entries stay in memory and the next change writes them again.
    void writeFailed(const QString &reason);

private:
    [[nodiscard]] LogService &log() const;
    void writeSoon();
    void dropEntries(const QStringList &ids, const QList<Prompt> &library);
    struct LoadResult;
    void applyLoaded(const LoadResult &result);

    std::optional<QString> m_filePath;
    Dependencies m_dependencies;
    UsageMap m_entries;
    std::optional<QList<Prompt>> m_library;
    // A file that could not be read and could not be kept aside either is never overwritten.
    bool m_writable = true;
    // Between load() and the end of its read: writes wait, so a use recorded meanwhile cannot replace the file.
    bool m_loading = false;
    bool m_closing = false;
    QThreadPool m_writerPool; // one thread
    std::atomic<quint64> m_newestWrite{0};
};
}
