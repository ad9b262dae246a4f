#pragma once

#include "model/prompt.h"
#include "store/exportresult.h"
#include "store/promptfile.h"
#include "store/promptfilter.h"
#include "store/promptorder.h"
#include "store/searchindex.h"

#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractItemModel;

namespace lumarquill
{
class Clipboard;
class KnownFolders;
class LibraryFile;
class LogService;
class PromptListModel;

// The one observable store of the library: every prompt, the library page's view state (search, tag filter,
// favourites switch, page) and what the page shows. A change of the library notifies (changed()) and rewrites
// the prompt file; a change of the view state only notifies. Everything runs on the UI thread; reading,
// encoding and writing the file run on worker threads from immutable snapshots.
class PromptStore : public QObject
{
    Q_OBJECT
    // The search box's text (the box binds to it); setSearchQuery is what filters.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY changed)
    Q_PROPERTY(QStringList selectedTags READ selectedTags NOTIFY changed)
    Q_PROPERTY(bool showOnlyFavorites READ showOnlyFavorites NOTIFY changed)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY changed)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY changed)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY changed)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY changed)
    Q_PROPERTY(QStringList allTags READ allTags NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *pageModel READ pageModel CONSTANT)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY changed)
    Q_PROPERTY(int pageSize READ pageSizeValue CONSTANT)
    // The page's order, by its saved name ("added", "newest", "edited", "title", "used").
    Q_PROPERTY(QString sortOrder READ sortOrderName NOTIFY changed)
    // Moves on with every change to the library (not to the view): what was shown before it may be out of date.
    Q_PROPERTY(int libraryRevision READ libraryRevision NOTIFY changed)

public:
    static constexpr int pageSize = 10;

    struct Dependencies {
        LogService *log = nullptr;       // LogService::instance() when null
        KnownFolders *folders = nullptr; // the platform's known folders (looked up at each use) when null
        Clipboard *clipboard = nullptr;  // without one, exports fail with "no clipboard is available"
        std::function<Timestamp()> clock = {}; // the local clock (Timestamp::now) when empty
        // Names the copies kept beside the prompt file; when empty, the clock above read as UTC, or the system's
        // UTC clock (Timestamp::nowUtc) when there is none.
        std::function<Timestamp()> utcClock = {};
        std::chrono::milliseconds saveDelay{500};
        // After a failed save the library is written again after this delay, doubled after each further
        // failure up to maxRetryDelay, until a write succeeds.
        std::chrono::milliseconds retryDelay{2000};
        std::chrono::milliseconds maxRetryDelay{60000};
        promptfile::WriteFunction writeFile = {}; // promptfile::writeAtomically when empty
        // The prompt file and its folder are watched; a burst of changes is looked at once, this long after
        // its first event.
        std::chrono::milliseconds watchDelay{300};
        // A changed file that cannot be read (another program may still be writing it) is read again this
        // often, so many times, before it is treated as unreadable: kept aside and replaced by the library.
        std::chrono::milliseconds unreadableRetryDelay{1000};
        int unreadableRetries = 5;
        // How conflict copies are read: promptfile::readCopy (which refuses a huge one) when empty.
        promptfile::ReadFunction readCopy = {};
    };

    explicit PromptStore(QObject *parent = nullptr);
    explicit PromptStore(Dependencies dependencies, QObject *parent = nullptr);
    // Writes the list once more if the file does not hold the latest change yet (a save still waiting out its
    // delay, or saves that failed); a failure then is logged, as the window is gone.
    ~PromptStore() override;

    // --- Life cycle and persistence --------------------------------------------------------------------
    // Reads the prompt file and appends its records; notifies when done, whatever happened.
    QCoro::Task<> load();
    // Writes the list of this moment to the prompt file, then notifies. Never fails to its caller: a failure
    // keeps the library unsaved, starts the retries and, once per streak of failures, is logged and signalled
    // (savingFailed). A save started while the file is still being loaded waits for the load, so it never
    // overwrites unread prompts; a file that another program changed is not overwritten either, but taken in
    // (reloaded, or merged with the unsaved changes and then written).
    QCoro::Task<> save();
    // Waits the save delay (500 ms), then saves. Every call saves by itself.
    QCoro::Task<> scheduleSave();
    // The application-support folder + "/lumarquill/prompts.json"; absent when the system has no such folder.
    [[nodiscard]] std::optional<QString> promptFilePath() const;

    // --- Changes to the library ------------------------------------------------------------------------
    void addPrompt(const Prompt &prompt);
    void updatePrompt(const Prompt &prompt);
    // What became of an edit made on a record as the editor showed it.
    enum class EditOutcome {
        Updated,        // the record was still as shown and now holds the edit
        ReplacedChange, // another program had changed the record meanwhile: the edit replaces that version, which
                        // stays in a copy of the file kept beside it (editReplacedChange names it)
        AddedBack,      // another program had removed the record meanwhile: the edit joins the library again
    };
    // Puts the edit in place of the record shown, and of no other, even where records share an id; then saves.
    EditOutcome applyEdit(const Prompt &shown, const Prompt &edited);
    Q_INVOKABLE void removePrompt(const QString &id);
    // A record removePrompt took out, with its place in the list then.
    struct RemovedRecord {
        qsizetype index = 0;
        Prompt prompt;
        friend bool operator==(const RemovedRecord &, const RemovedRecord &) = default;
    };
    // The records removePrompt(id) takes out, in list order.
    [[nodiscard]] QList<RemovedRecord> recordsWithId(const QString &id) const;
    // Puts records a delete took out back where they were (in ascending order of place; a place past the end is
    // the end), unless a record of that id is in the library again; then saves. Gives how many went back.
    int putBack(const QList<RemovedRecord> &records);
    void duplicatePrompt(const Prompt &prompt);
    Q_INVOKABLE void toggleFavorite(const QString &id);
    // Replaces the whole library by the JSON array in text, or changes nothing and gives false.
    QCoro::Task<bool> importJson(QString text);
    // Replaces the whole library by records read elsewhere (a library file), as importJson does with its text.
    QCoro::Task<bool> importRecords(QList<Prompt> records);
    // A text that is likely to be imported next (a long paste waiting in the import dialog) is read on a worker
    // from now on; importJson of this same text takes what was read instead of reading it again. One at a time.
    void readAheadForImport(const QString &text);
    // That text is not going to be imported (the paste was cleared or the dialog closed); another one read ahead
    // since stays.
    void dropReadAhead(const QString &text);
    // What the last successful import replaced (empty before any).
    [[nodiscard]] const QList<Prompt> &replacedByLastImport() const { return m_replacedByImport; }
    // Replaces the whole library by records kept before (an import undone, a kept copy restored), keeping the
    // library it replaces as a "before-restore" copy first (unless it is empty); page 1; saves.
    void restoreLibrary(const QList<Prompt> &records);
    // Merges records kept elsewhere into the library by the rule of another program's change (by id, the later
    // change wins, records of one side only are kept; see mergeInto), on a worker; then saves and waits for the
    // save. Gives how many records were added or changed, and whether the file holds them now. A merge that
    // replaces records of the library keeps the library as it was before it as a "before-merge" copy first (the
    // later change may well be the one that loses: time stamps carry no zone), unless the caller has one already
    // that holds every version the merge can replace (KeepReplaced::AlreadyKept).
    enum class KeepReplaced { Yes, AlreadyKept };
    struct MergeOutcome {
        int changed = 0;
        int replaced = 0; // of those, records of the library
        bool saved = false;
        std::optional<QString> keptBeforeMerge; // where the library before the merge is kept, once saved
    };
    QCoro::Task<MergeOutcome> mergeIntoLibrary(QList<Prompt> records, KeepReplaced keep = KeepReplaced::Yes);
    // Puts the library's JSON document on the clipboard and writes it to a time-stamped file in the exports
    // folder. A failure to build the document or to write the clipboard comes back in ExportResult::error;
    // a failure of the file steps only leaves filePath absent.
    QCoro::Task<ExportResult> exportJson();

    // --- View state (each notifies) --------------------------------------------------------------------
    Q_INVOKABLE void setSearchQuery(const QString &query);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void toggleTag(const QString &tag);
    Q_INVOKABLE void clearTagFilter();
    Q_INVOKABLE void toggleShowOnlyFavorites();
    Q_INVOKABLE void setPage(int page);
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void previousPage();
    // The filtered list in this order, from page 1. Other orders keep the list's order among prompts ranked alike.
    void setSortOrder(SortOrder order);
    // What orders by title and by use read: the language titles are collated for, and the picker's copy counts.
    void setSortContext(sortorder::Context context);

    // --- State and derived values ----------------------------------------------------------------------
    [[nodiscard]] const QList<Prompt> &prompts() const { return m_prompts; }
    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    [[nodiscard]] QString searchQuery() const { return m_searchQuery; }
    // A search of a large library is running on a worker; the derived values are still the last search's.
    [[nodiscard]] bool isSearching() const { return m_searching; }
    [[nodiscard]] QStringList selectedTags() const { return m_selectedTags; }
    [[nodiscard]] bool showOnlyFavorites() const { return m_showOnlyFavorites; }
    [[nodiscard]] int currentPage() const { return m_currentPage; }
    [[nodiscard]] SortOrder sortOrder() const { return m_order.order(); }
    [[nodiscard]] QString sortOrderName() const { return sortorder::name(sortOrder()); }
    [[nodiscard]] bool isLoaded() const;
    // Whether the prompt file lacks a change of the library (not written yet, or the writes failed).
    [[nodiscard]] bool hasUnsavedChanges() const;

    // In the page's order.
    [[nodiscard]] QList<Prompt> filteredPrompts() const;
    [[nodiscard]] int filteredCount() const;
    [[nodiscard]] int totalPages() const;
    [[nodiscard]] QList<Prompt> pagePrompts() const;
    // Every tag of every prompt once, sorted by the lower-cased text (UTF-16 code units); tags equal when
    // lower-cased keep the order of their first appearance.
    [[nodiscard]] QStringList allTags() const;
    [[nodiscard]] int totalCount() const { return int(m_prompts.size()); }
    [[nodiscard]] int libraryRevision() const { return int(m_revision); }
    [[nodiscard]] std::optional<Prompt> promptById(const QString &id) const;
    // The record a list or card showed, as the library holds it now: the one equal to it, else the only record
    // with its id (changed since it was shown); nothing when it is gone or cannot be told from others of its id.
    [[nodiscard]] std::optional<Prompt> recordNow(const Prompt &shown) const;
    [[nodiscard]] QAbstractItemModel *pageModel() const;

Q_SIGNALS:
    // The store's one notification: the library or the view state changed.
    void changed();
    void searchTextChanged();
    // After each save, just before its notification: whether the file was written.
    void saveFinished(bool written);
    // The first failed save after saves that worked: why, and the file (empty when there is no path).
    void savingFailed(const QString &reason, const QString &filePath);
    // The first save that worked after a failed one.
    void savingRecovered(const QString &filePath);
    // Another program changed the prompt file: with nothing unsaved here, the library is now the file's.
    void reloadedFromFile(const QString &filePath);
    // Another program changed the prompt file while changes here were unsaved: both are merged, and the file
    // as it was before is kept as keptAs.
    void mergedWithFile(const QString &keptAs);
    // Another program left the prompt file unreadable: it is kept as keptAs and the library written again.
    void unreadableFileReplaced(const QString &keptAs);
    // Another program removed the prompt file: the library was written to it again.
    void removedFileRewritten(const QString &filePath);
    // An edit replaced a version of its prompt that another program had written meanwhile; the file with that
    // version is kept as keptAs.
    void editReplacedChange(const QString &keptAs);
    // A sync client's conflict copy of the prompt file was merged into the library (changed: the prompts it
    // added or changed), which is saved; the copy is kept as keptAs. syncClient is the analytics value,
    // clientName its name as shown, from the device or person the copy came from (else its file name). Where the
    // copy's records replaced records of the library, the library as it was before is kept as keptBefore (else
    // it is empty).
    void conflictCopyMerged(const QString &syncClient, const QString &clientName, const QString &from, int changed, const QString &keptAs,
        const QString &keptBefore);
    // A conflict copy beside the prompt file cannot be read: it is left where it is. Told once per copy.
    void conflictCopyUnreadable(const QString &filePath);
    // A conflict copy beside the prompt file is larger than promptfile::copySizeLimit: it is not read, and is left
    // where it is. Told once per copy.
    void conflictCopyTooLarge(const QString &filePath);

private:
    friend class LibraryFile;
    // Records read on a worker, with their search text and tag list made there as well.
    struct Prepared {
        promptfile::ReadResult read;
        std::shared_ptr<SearchIndex> index; // shared only to pass through QFuture, which copies; none: made later
        QStringList tags;
        bool accepted = true;
    };
    enum class IndexNow { Yes, IfSmall };
    [[nodiscard]] static Prepared prepare(const QList<Prompt> &prompts, IndexNow indexNow = IndexNow::Yes);
    // Everything of an import's text, read before anything changes (on a worker).
    [[nodiscard]] static Prepared readForImport(const QString &text, const Timestamp &readingTime);
    // An import's records, once read: the library they replace is kept, then they take its place and are saved.
    QCoro::Task<bool> replaceByImport(QFuture<Prepared> reading);

    [[nodiscard]] int pageSizeValue() const { return pageSize; }
    [[nodiscard]] LogService &log() const;
    [[nodiscard]] KnownFolders &folders() const;
    [[nodiscard]] Timestamp now() const;
    [[nodiscard]] const std::vector<qsizetype> &filteredIndices() const;
    void libraryChanged(bool tagsMayChange);
    void notify();
    void changedLibrary();
    // Where the record shown is in the list: the first equal record, else the only one with its id (changed is
    // then set); nothing when neither is there.
    [[nodiscard]] std::optional<qsizetype> indexOfRecord(const Prompt &shown, bool *changed = nullptr) const;
    // Takes a tag list made elsewhere (on a worker) as the current allTags.
    void rememberTags(QStringList tags) const;

    // Replaces the list (and its search text and tags) in one step, keeping the view state.
    void replaceLibrary(QList<Prompt> prompts, SearchIndex index, QStringList tags);
    // The search index, to be changed: a search running on a worker reads it, so it is waited for first.
    SearchIndex &indexToChange();
    // The search index, whole: one still being made after a load is waited for and taken in.
    const SearchIndex &searchIndex() const;
    // Makes the index of a loaded library's records on a worker, to follow the present entries, once the window
    // has shown them (or as soon as the index is needed).
    void startIndexing(const QList<Prompt> &records);
    enum class IndexNeed { Now, Later };
    void beginIndexing(IndexNeed need) const;
    void takeMadeIndex() const;
    void indexMade();
    // Searches the library on a worker for the query, tags and favourites asked now (see setSearchQuery).
    void startSearch();
    // Takes in the finished search's result, or searches again when something else is asked by now.
    void searchFinished();

    Dependencies m_dependencies;
    QList<Prompt> m_prompts;
    mutable SearchIndex m_index; // the search text of m_prompts, entry for entry (once m_indexing is taken in)
    // A large library's index is made after its records are shown, which it would hold up by a tenth of a
    // second: a moment later, or at once when a search or a change needs it. The UI thread takes it in when it
    // is done, or waits for it when it needs it sooner.
    mutable QList<Prompt> m_unindexed; // waiting for m_indexTimer
    mutable QTimer m_indexTimer;
    mutable QFuture<std::shared_ptr<SearchIndex>> m_indexing;
    mutable QFutureWatcher<std::shared_ptr<SearchIndex>> m_indexingWatcher;
    bool m_searchWaitsForIndex = false;
    QString m_searchText;
    QString m_searchQuery;
    QString m_appliedSearchQuery; // the query the shown results are for; behind m_searchQuery while a search runs
    QStringList m_selectedTags;
    bool m_showOnlyFavorites = false;
    int m_currentPage = 1;

    bool m_destroying = false;
    QList<Prompt> m_replacedByImport;
    struct ReadAhead;
    std::shared_ptr<ReadAhead> m_readAhead;

    // Revisions tell the derived values when to compute afresh.
    quint64 m_revision = 0;
    quint64 m_tagsRevision = 0;
    mutable PromptFilter m_filter;
    PromptFilter m_searchFilter; // the worker's, one search at a time, so that typing on narrows there too
    QFuture<PromptFilter::Answer> m_searchWork;
    QFutureWatcher<PromptFilter::Answer> m_searchWatcher;
    PromptFilter::Criteria m_searchCriteria; // what the running search looks for, in the list of m_searchRevision
    quint64 m_searchRevision = 0;
    bool m_searching = false;
    mutable std::optional<quint64> m_allTagsRevision;
    mutable QStringList m_allTags;

    // Ranks the list for the page's order, on a worker for a large one.
    mutable PromptOrder m_order;

    PromptListModel *m_pageModel;
    // The prompt file's life; last, so that it goes first, while everything it reads is still there.
    std::unique_ptr<LibraryFile> m_file;
};
}
