#pragma once

#include "store/conflictcopies.h"
#include "store/promptfile.h"
#include "store/promptstore.h"

#include <QCoroTask>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <optional>
#include <vector>

namespace lumarquill
{
// The prompt file's life beside the library in memory: loading it, writing every change (one save after
// another, retried while they fail), watching it, taking in what other programs write to it (reloading, or
// merging with unsaved changes), and the copies kept before a file is replaced. The store owns it and hands it
// the list; it gives the store the records it reads and tells the store's listeners what happened (through the
// store's signals, which are the store's public surface).
class LibraryFile : public QObject
{
    Q_OBJECT

public:
    explicit LibraryFile(PromptStore &store);
    ~LibraryFile() override;

    QCoro::Task<> load();
    QCoro::Task<> save();
    QCoro::Task<> scheduleSave();
    [[nodiscard]] std::optional<QString> promptFilePath() const;

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] bool isClosing() const { return m_destroying; }
    [[nodiscard]] bool hasUnsavedChanges() const;
    // The number of the library's latest change, and whether the file holds that change (or a later one).
    [[nodiscard]] quint64 changeSerial() const { return m_changeSerial; }
    [[nodiscard]] bool hasWritten(quint64 serial) const;

    // The list in memory changed: the file lacks it until a save writes it.
    void libraryChanged();
    // An edit replaced a version of its record that another program wrote: the next write keeps the file as it
    // is now beside it.
    void keepBeforeEditReplacesChange();
    // An import replaces the library: the next write keeps the library it replaces beside the file first.
    void backUpBeforeImport(const QList<Prompt> &library);
    // A restore replaces the library: the same, as a "before-restore" copy.
    void backUpBeforeRestore(const QList<Prompt> &library);
    // A merge of records kept elsewhere replaces records of the library: the same, as a "before-merge" copy.
    void backUpBeforeMerge(const QList<Prompt> &library);
    // Where the last library kept before a merge went, once a write has kept it; each is given once.
    [[nodiscard]] std::optional<QString> takeKeptBeforeMerge() { return std::exchange(m_keptBeforeMerge, std::nullopt); }

    // The window closes: waiting coroutines end, running writes finish.
    void close();
    // Writes the list once more if the file does not hold the latest change (a save still waiting out its
    // delay, or saves that failed); a failure then is logged, as the window is gone.
    void writeOnClose();

private:
    struct LoadWait;
    struct DelayWait;
    using Prepared = PromptStore::Prepared;

    [[nodiscard]] LogService &log() const;
    [[nodiscard]] Timestamp now() const;
    void finishLoading();
    // Logs what a write did with a file that could not be read, and starts or ends a streak of failures.
    void reportWrite(const PromptFileWriter::Result &result, const std::optional<QString> &path);

    // --- Changes made to the prompt file by other programs ---
    struct ExternalPrepared {
        std::optional<PromptFileWriter::External> external;
        Prepared prepared; // the external records' search text and tags
    };
    void watchFile();
    void fileEvent();
    QCoro::Task<> checkFile();
    // Takes in a version of the file that another program wrote.
    QCoro::Task<> takeInExternal(PromptFileWriter::External external, Prepared prepared);
    // Merges the records of a changed file with the list (on a worker) and takes that version in; false when
    // a newer version was taken in meanwhile.
    QCoro::Task<bool> mergeIn(QList<Prompt> theirs, quint64 generation);
    // The changed file stayed unreadable: what could be read joins the library, and the file is kept aside.
    QCoro::Task<> giveUpOnUnreadable();

    // --- Conflict copies that sync clients set beside the file ---
    struct FoundConflict {
        QString path;
        promptfile::ConflictCopy copy;
        promptfile::ReadResult read;
    };
    // On a worker: the conflict copies beside the file (not read yet).
    [[nodiscard]] static std::vector<FoundConflict> findConflictCopies(const QString &promptFile);
    // Merges every readable conflict copy into the library, one after another, saves, and moves each merged copy
    // into the kept copies; an unreadable or huge one stays where it is and is told once. A failure with one
    // copy ends its turn only.
    QCoro::Task<> takeInConflictCopies();
    // Reads one conflict copy on a worker; a failure there (out of memory) comes back as unreadable.
    QCoro::Task<promptfile::ReadResult> readConflictCopy(QString path);
    // The library kept before the first merge of a turn that replaced records of it, and the change of the library
    // after the last merge: while the library has not changed here since, what a later copy of the turn replaces
    // is either the library's version kept there or one an earlier copy of the turn brought, so one kept library
    // serves the whole turn (and many copies at once do not push the one that matters out of the five kept).
    struct KeptThisTurn {
        std::optional<QString> path;
        quint64 serial = 0;
    };
    // false when the merged library could not be saved: the copy stays, to be taken in at the next look.
    QCoro::Task<bool> mergeConflictCopy(FoundConflict conflict, KeptThisTurn &kept);

    PromptStore &m_store;
    const PromptStore::Dependencies &m_dependencies;

    bool m_loading = false;
    bool m_loaded = false;
    bool m_destroying = false;
    quint64 m_changeSerial = 0; // counts the changes of the library; the writer knows the newest one on disk
    bool m_saveFailing = false; // in a streak of failed saves
    bool m_toldOpenToOthers = false; // the log says once that the file system cannot make the file private
    std::chrono::milliseconds m_retryDelay;
    QTimer m_retryTimer;
    std::vector<std::coroutine_handle<>> m_loadWaiters;
    std::vector<std::coroutine_handle<>> m_delayWaiters;

    std::shared_ptr<PromptFileWriter> m_writer;
    quint64 m_fileGeneration = 0; // the version of the prompt file the list has taken in
    QFileSystemWatcher m_watcher;
    QTimer m_watchTimer;
    bool m_checking = false;
    bool m_checkAgain = false;
    // A changed file that could not be read, waiting to be read again.
    struct Unreadable {
        quint64 generation = 0;
        QList<Prompt> readable; // the records before the point where reading failed
        int attempts = 0;
    };
    std::optional<Unreadable> m_unreadable;
    QTimer m_unreadableTimer;
    bool m_replacingUnreadable = false; // the next write that keeps the unreadable file aside is about it
    bool m_editReplacingChange = false; // the next write that keeps the file before a merge is about an edit
    bool m_takingConflicts = false;
    bool m_conflictsAgain = false;
    QSet<QString> m_toldConflicts; // conflict copies told as unreadable or too large, or that could not be moved away
    std::optional<QString> m_keptBeforeMerge; // see takeKeptBeforeMerge
    QThreadPool m_writerPool; // one thread: saves reach the disk one after another, in the order they started
};
}
