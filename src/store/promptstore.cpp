#include "store/promptstore.h"

#include "model/promptid.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "store/libraryfile.h"
#include "services/logservice.h"
#include "store/promptdocument.h"
#include "store/promptlistmodel.h"
#include "store/promptmerge.h"
#include "store/sortedtags.h"

#include <QCoroFuture>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace lumarquill
{
namespace
{
// From this many prompts the library is searched on a worker as the query is typed: the page shows the last
// finished search's results until the newest query's come in, and the window is never held up by a search.
// A loaded library this large has its index made after its records are shown.
constexpr qsizetype searchOnWorkerFrom = 16384;
// How long the index of a loaded library waits for the window to show the first page, unless it is needed sooner.
constexpr std::chrono::milliseconds indexingDelay{400};
}

PromptStore::Prepared PromptStore::prepare(const QList<Prompt> &prompts, IndexNow indexNow)
{
    Prepared prepared;
    if (indexNow == IndexNow::Yes || prompts.size() < searchOnWorkerFrom) {
        prepared.index = std::make_shared<SearchIndex>();
        prepared.index->append(prompts);
    }
    prepared.tags = sortedTags(prompts);
    return prepared;
}

PromptStore::PromptStore(QObject *parent)
    : PromptStore(Dependencies{}, parent)
{
}

PromptStore::PromptStore(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_pageModel(new PromptListModel(this))
    , m_file(std::make_unique<LibraryFile>(*this))
{
    connect(&m_searchWatcher, &QFutureWatcherBase::finished, this, &PromptStore::searchFinished);
    connect(&m_indexingWatcher, &QFutureWatcherBase::finished, this, &PromptStore::indexMade);
    m_indexTimer.setSingleShot(true);
    connect(&m_indexTimer, &QTimer::timeout, this, [this] { beginIndexing(IndexNeed::Later); });
    connect(&m_order, &PromptOrder::ready, this, &PromptStore::notify);
}

PromptStore::~PromptStore()
{
    m_destroying = true;
    m_file->close();
    // A search still running reads the index. An index still to be made is not made now.
    if (m_searchWork.isValid())
        m_searchWork.waitForFinished();
    m_file->writeOnClose();
}

bool PromptStore::hasUnsavedChanges() const
{
    return m_file->hasUnsavedChanges();
}

void PromptStore::changedLibrary()
{
    m_file->libraryChanged();
}

LogService &PromptStore::log() const
{
    return m_dependencies.log ? *m_dependencies.log : LogService::instance();
}

KnownFolders &PromptStore::folders() const
{
    return m_dependencies.folders ? *m_dependencies.folders : Platform::instance().knownFolders();
}

Timestamp PromptStore::now() const
{
    return m_dependencies.clock ? m_dependencies.clock() : Timestamp::now();
}

// --- Life cycle and persistence: the prompt file's own class ---------------------------------------------

QCoro::Task<> PromptStore::load()
{
    return m_file->load();
}

QCoro::Task<> PromptStore::save()
{
    return m_file->save();
}

QCoro::Task<> PromptStore::scheduleSave()
{
    return m_file->scheduleSave();
}

std::optional<QString> PromptStore::promptFilePath() const
{
    return m_file->promptFilePath();
}

bool PromptStore::isLoaded() const
{
    return m_file->isLoaded();
}

void PromptStore::replaceLibrary(QList<Prompt> prompts, SearchIndex index, QStringList tags)
{
    // The view state stays; only the page is brought back into range.
    m_prompts = std::move(prompts);
    indexToChange() = std::move(index);
    libraryChanged(true);
    rememberTags(std::move(tags));
    m_currentPage = std::clamp(m_currentPage, 1, totalPages());
    notify();
}

// --- Changes to the library --------------------------------------------------------------------------------

void PromptStore::libraryChanged(bool tagsMayChange)
{
    ++m_revision;
    if (tagsMayChange)
        ++m_tagsRevision;
}

void PromptStore::addPrompt(const Prompt &prompt)
{
    log().info(QStringLiteral("Adding new prompt: ") + prompt.title());
    const bool tagsKnown = m_allTagsRevision == m_tagsRevision;
    m_prompts.append(prompt);
    indexToChange().append(prompt);
    m_currentPage = 1;
    libraryChanged(true);
    // A new prompt can only bring tags seen for the first time, last in order of appearance: they go in where
    // they sort, after any tag equal to them when lower-cased, without going through the whole library.
    if (tagsKnown)
        rememberTags(withTagsOf(m_allTags, prompt));
    changedLibrary();
    notify();
    static_cast<void>(scheduleSave());
}

void PromptStore::updatePrompt(const Prompt &prompt)
{
    const auto found = std::find_if(m_prompts.cbegin(), m_prompts.cend(), [&](const Prompt &p) { return p.id() == prompt.id(); });
    if (found == m_prompts.cend())
        return;
    const qsizetype index = found - m_prompts.cbegin();
    m_prompts[index] = prompt;
    indexToChange().replace(index, prompt);
    libraryChanged(true);
    changedLibrary();
    // The save's notification is the one for this change.
    static_cast<void>(save());
}

std::optional<qsizetype> PromptStore::indexOfRecord(const Prompt &shown, bool *changed) const
{
    std::optional<qsizetype> sameId;
    int withId = 0;
    for (qsizetype i = 0; i < m_prompts.size(); ++i) {
        if (m_prompts[i] == shown) {
            if (changed)
                *changed = false;
            return i;
        }
        if (m_prompts[i].id() == shown.id() && ++withId == 1)
            sameId = i;
    }
    if (withId != 1)
        return std::nullopt;
    if (changed)
        *changed = true;
    return sameId;
}

std::optional<Prompt> PromptStore::recordNow(const Prompt &shown) const
{
    const std::optional<qsizetype> index = indexOfRecord(shown);
    return index ? std::optional<Prompt>(m_prompts[*index]) : std::nullopt;
}

PromptStore::EditOutcome PromptStore::applyEdit(const Prompt &shown, const Prompt &edited)
{
    bool changed = false;
    const std::optional<qsizetype> index = indexOfRecord(shown, &changed);
    if (!index) {
        // Removed by another program while the editor was open (or not to be told from others of its id): the
        // edit is not dropped but joins the library again.
        log().info(QStringLiteral("The prompt edited was removed by another program meanwhile; the edit is added back: ") + edited.title());
        m_prompts.append(edited);
        indexToChange().append(edited);
        libraryChanged(true);
        changedLibrary();
        static_cast<void>(save());
        return EditOutcome::AddedBack;
    }
    m_prompts[*index] = edited;
    indexToChange().replace(*index, edited);
    libraryChanged(true);
    changedLibrary();
    if (changed) {
        // The other program's version stays in the file as it is now, kept beside the one this write makes.
        log().info(QStringLiteral("The prompt edited was changed by another program meanwhile; the edit replaces that version: ")
                   + edited.title());
        m_file->keepBeforeEditReplacesChange();
    }
    // The save's notification is the one for this change.
    static_cast<void>(save());
    return changed ? EditOutcome::ReplacedChange : EditOutcome::Updated;
}

void PromptStore::removePrompt(const QString &id)
{
    log().info(QStringLiteral("Removing prompt with id: ") + id);
    std::vector<qsizetype> removed;
    for (qsizetype i = 0; i < m_prompts.size(); ++i) {
        if (m_prompts[i].id() == id)
            removed.push_back(i);
    }
    if (!removed.empty()) {
        m_prompts.removeIf([&](const Prompt &p) { return p.id() == id; });
        indexToChange().remove(removed);
    }
    m_currentPage = 1;
    libraryChanged(!removed.empty());
    changedLibrary();
    notify();
    static_cast<void>(scheduleSave());
}

QList<PromptStore::RemovedRecord> PromptStore::recordsWithId(const QString &id) const
{
    QList<RemovedRecord> records;
    for (qsizetype i = 0; i < m_prompts.size(); ++i) {
        if (m_prompts[i].id() == id)
            records.append({i, m_prompts[i]});
    }
    return records;
}

int PromptStore::putBack(const QList<RemovedRecord> &records)
{
    // Ids already back (put back before, or written again by another program) are not doubled.
    QSet<QString> present;
    for (const RemovedRecord &record : records) {
        if (promptById(record.prompt.id()))
            present.insert(record.prompt.id());
    }
    int restored = 0;
    for (const RemovedRecord &record : records) {
        if (present.contains(record.prompt.id()))
            continue;
        const qsizetype at = std::clamp<qsizetype>(record.index, 0, m_prompts.size());
        log().info(QStringLiteral("Restoring deleted prompt with id: ") + record.prompt.id());
        m_prompts.insert(at, record.prompt);
        indexToChange().insert(at, record.prompt);
        ++restored;
    }
    if (restored == 0)
        return 0;
    libraryChanged(true);
    changedLibrary();
    notify();
    static_cast<void>(save());
    return restored;
}

void PromptStore::duplicatePrompt(const Prompt &prompt)
{
    addPrompt(Prompt(newPromptId(), prompt.title(), prompt.content(), prompt.tags(), now(), std::nullopt, prompt.favorite()));
}

void PromptStore::toggleFavorite(const QString &id)
{
    log().info(QStringLiteral("Toggling favorite for prompt id: ") + id);
    const auto found = std::find_if(m_prompts.cbegin(), m_prompts.cend(), [&](const Prompt &p) { return p.id() == id; });
    if (found == m_prompts.cend())
        return;
    const qsizetype index = found - m_prompts.cbegin();
    m_prompts[index] = m_prompts[index].copyWith({.favorite = !m_prompts[index].favorite()});
    indexToChange().setFavorite(index, m_prompts[index].favorite());
    libraryChanged(false);
    changedLibrary();
    notify();
    static_cast<void>(scheduleSave());
}

PromptStore::Prepared PromptStore::readForImport(const QString &text, const Timestamp &readingTime)
{
    constexpr promptdocument::Mode mode = promptdocument::Mode::AllOrNothing;
    std::optional<promptdocument::Decoded> inPieces = promptdocument::decodeInPieces(JsonText(text), readingTime, mode);
    // A fault is told from one reading of the whole text.
    promptdocument::Decoded decoded = inPieces ? std::move(*inPieces) : promptdocument::decode(JsonText(text), readingTime, mode);
    Prepared prepared = prepare(decoded.prompts);
    prepared.read.prompts = std::move(decoded.prompts);
    prepared.accepted = !decoded.error;
    return prepared;
}

struct PromptStore::ReadAhead {
    QString text;
    QFuture<Prepared> reading;
};

void PromptStore::readAheadForImport(const QString &text)
{
    const Timestamp readingTime = now();
    m_readAhead = std::make_shared<ReadAhead>(
        ReadAhead { text, QtConcurrent::run([text, readingTime] { return readForImport(text, readingTime); }) });
}

void PromptStore::dropReadAhead(const QString &text)
{
    if (m_readAhead && m_readAhead->text.constData() == text.constData())
        m_readAhead.reset();
}

QCoro::Task<bool> PromptStore::importJson(QString text)
{
    // The same text read ahead is taken as it was read; any other is read now.
    std::shared_ptr<ReadAhead> ahead = std::exchange(m_readAhead, nullptr);
    const bool readAlready
        = ahead && ahead->text.size() == text.size() && (ahead->text.constData() == text.constData() || ahead->text == text);
    const Timestamp readingTime = now();
    QFuture<Prepared> decoding
        = readAlready ? ahead->reading : QtConcurrent::run([text, readingTime] { return readForImport(text, readingTime); });
    ahead.reset();
    QCoro::Task<bool> replacing = replaceByImport(std::move(decoding));
    co_return co_await replacing;
}

QCoro::Task<bool> PromptStore::importRecords(QList<Prompt> records)
{
    QFuture<Prepared> preparing = QtConcurrent::run([records] {
        Prepared prepared = prepare(records);
        prepared.read.prompts = records;
        return prepared;
    });
    QCoro::Task<bool> replacing = replaceByImport(std::move(preparing));
    co_return co_await replacing;
}

QCoro::Task<bool> PromptStore::replaceByImport(QFuture<Prepared> reading)
{
    QPointer<PromptStore> self(this);
    Prepared imported = co_await reading;
    if (!self || m_destroying || !imported.accepted)
        co_return false;

    // What the import replaces is kept beside the file by the save below, before the file changes.
    if (!m_prompts.isEmpty())
        m_file->backUpBeforeImport(m_prompts);
    m_replacedByImport = m_prompts;
    // The replacement and the page reset in one step: no view ever sees half a library.
    m_prompts = std::move(imported.read.prompts);
    indexToChange() = std::move(*imported.index);
    m_currentPage = 1;
    libraryChanged(true);
    rememberTags(std::move(imported.tags));
    changedLibrary();
    QCoro::Task<> saving = save();
    co_await saving;
    if (!self || m_destroying)
        co_return true;
    notify();
    co_return true;
}

void PromptStore::restoreLibrary(const QList<Prompt> &records)
{
    log().info(QStringLiteral("Restoring a library of %1 prompts kept before").arg(records.size()));
    if (!m_prompts.isEmpty())
        m_file->backUpBeforeRestore(m_prompts);
    m_prompts = records;
    SearchIndex index;
    index.append(m_prompts);
    indexToChange() = std::move(index);
    m_currentPage = 1;
    libraryChanged(true);
    changedLibrary();
    notify();
    static_cast<void>(save());
}

QCoro::Task<PromptStore::MergeOutcome> PromptStore::mergeIntoLibrary(QList<Prompt> records, KeepReplaced keep)
{
    QPointer<PromptStore> self(this);
    for (;;) {
        const QList<Prompt> library = m_prompts;
        const quint64 revision = m_revision;
        struct Merged {
            Prepared prepared;
            int changed = 0;
            int replaced = 0;
        };
        QFuture<Merged> merging = QtConcurrent::run([library, records] {
            MergedInto merged = mergeInto(library, records);
            Merged result { prepare(merged.library), merged.changed, merged.replaced };
            result.prepared.read.prompts = std::move(merged.library);
            return result;
        });
        Merged merged = co_await merging;
        if (!self || m_destroying)
            co_return MergeOutcome{};
        if (revision != m_revision)
            continue; // the library changed meanwhile: merged again with it as it is now
        log().info(QStringLiteral("Merging %1 prompts kept elsewhere into the library: %2 added or changed").arg(records.size()).arg(merged.changed));
        if (merged.changed == 0) {
            // Merged before, perhaps, by a merge whose save has not reached the file yet (a full disk): the file
            // holds these records only once nothing is waiting to be saved.
            const bool saved = !m_file->hasUnsavedChanges();
            co_return MergeOutcome { 0, 0, saved, saved ? m_file->takeKeptBeforeMerge() : std::nullopt };
        }
        // The library's versions of the records replaced would be in no file: the whole library as it is now is
        // kept first, by the save below.
        if (merged.replaced > 0 && keep == KeepReplaced::Yes)
            m_file->backUpBeforeMerge(library);
        replaceLibrary(std::move(merged.prepared.read.prompts), std::move(*merged.prepared.index), std::move(merged.prepared.tags));
        changedLibrary();
        const quint64 serial = m_file->changeSerial();
        QCoro::Task<> saving = save();
        co_await saving;
        if (!self || m_destroying)
            co_return MergeOutcome { merged.changed, merged.replaced, false, std::nullopt };
        const bool saved = m_file->hasWritten(serial);
        co_return MergeOutcome { merged.changed, merged.replaced, saved, saved ? m_file->takeKeptBeforeMerge() : std::nullopt };
    }
}

QCoro::Task<ExportResult> PromptStore::exportJson()
{
    // Everything the export needs is taken now; the store may change (or go) while it runs.
    const QList<Prompt> snapshot = m_prompts;
    Clipboard *clipboard = m_dependencies.clipboard;
    KnownFolders *knownFolders = &folders();
    const std::function<Timestamp()> clock = m_dependencies.clock ? m_dependencies.clock : std::function<Timestamp()>(&Timestamp::now);

    // 1. The document, built on a worker from the snapshot.
    QFuture<std::optional<QByteArray>> building = QtConcurrent::run([snapshot]() -> std::optional<QByteArray> {
        try {
            return promptdocument::encode(snapshot);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    });
    const std::optional<QByteArray> document = co_await building;
    if (!document)
        co_return ExportResult{std::nullopt, QStringLiteral("the export document could not be built")};

    // 2. The clipboard; a failure here is the export's failure.
    if (!clipboard)
        co_return ExportResult{std::nullopt, QStringLiteral("no clipboard is available")};
    QCoro::Task<std::optional<QString>> copying = clipboard->setText(QString::fromUtf8(*document));
    const std::optional<QString> clipboardError = co_await copying;
    if (clipboardError)
        co_return ExportResult{std::nullopt, *clipboardError};

    // 3. The file; any failure here only means no file.
    std::optional<QString> base = knownFolders->downloads();
    if (!base)
        base = knownFolders->documents();
    if (!base)
        co_return ExportResult{};
    const QString stamp = formatTimestamp(clock()).replace(u':', u'-');
    const QString filePath = *base + QStringLiteral("/Lumarquill/exports") + QStringLiteral("/prompts-") + stamp + QStringLiteral(".json");
    const QByteArray bytes = *document;
    QFuture<std::optional<QString>> writing = QtConcurrent::run([filePath, bytes] { return promptfile::writeAtomically(filePath, bytes); });
    const std::optional<QString> fileError = co_await writing;
    if (fileError)
        co_return ExportResult{};
    co_return ExportResult{filePath, std::nullopt};
}

// --- View state ------------------------------------------------------------------------------------------

void PromptStore::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

void PromptStore::setSearchQuery(const QString &query)
{
    m_searchQuery = query;
    if (m_prompts.size() < searchOnWorkerFrom) {
        m_appliedSearchQuery = query;
        m_currentPage = 1;
        notify();
        return;
    }
    // The newest query is searched once the running search is done; the ones typed in between are skipped.
    if (!m_searching)
        startSearch();
}

void PromptStore::startSearch()
{
    m_searching = true;
    beginIndexing(IndexNeed::Now);
    if (m_indexing.isValid()) {
        m_searchWaitsForIndex = true;
        return;
    }
    const PromptFilter::Criteria criteria{m_searchQuery, m_selectedTags, m_showOnlyFavorites};
    const quint64 revision = m_revision;
    // The worker reads its own share of the list, and the index, which is not changed until it is done.
    const QList<Prompt> prompts = m_prompts;
    const SearchIndex *index = &m_index;
    PromptFilter *filter = &m_searchFilter;
    m_searchCriteria = criteria;
    m_searchRevision = revision;
    m_searchWork = QtConcurrent::run([prompts, index, filter, revision, criteria] {
        static_cast<void>(filter->matches(prompts, *index, revision, criteria));
        // The page needs the matches only; where each was found stays with the worker's filter for the next query.
        const PromptFilter::Answer &found = filter->lastAnswer();
        return PromptFilter::Answer{found.query, found.matches, {}, {}};
    });
    // The watcher reports on this thread's event loop, never from within this call.
    m_searchWatcher.setFuture(m_searchWork);
}

void PromptStore::searchFinished()
{
    m_searching = false;
    const quint64 revision = m_searchRevision;
    const PromptFilter::Criteria criteria = m_searchCriteria;
    PromptFilter::Answer answer = m_searchWork.takeResult();
    if (revision != m_revision || criteria.query != m_searchQuery || criteria.tags != m_selectedTags
        || criteria.favoritesOnly != m_showOnlyFavorites) {
        // Something else was asked, or the library changed, meanwhile: the newest question is searched.
        startSearch();
        return;
    }
    m_filter.adopt(revision, criteria, std::move(answer));
    m_appliedSearchQuery = criteria.query;
    m_currentPage = 1;
    notify();
}

SearchIndex &PromptStore::indexToChange()
{
    // A future whose result was taken is no longer valid, and waiting on it would never end.
    if (m_searchWork.isValid())
        m_searchWork.waitForFinished();
    takeMadeIndex();
    return m_index;
}

const SearchIndex &PromptStore::searchIndex() const
{
    takeMadeIndex();
    return m_index;
}

void PromptStore::startIndexing(const QList<Prompt> &records)
{
    takeMadeIndex();
    m_unindexed = records;
    m_indexTimer.start(indexingDelay);
}

void PromptStore::beginIndexing(IndexNeed need) const
{
    if (m_unindexed.isEmpty())
        return;
    m_indexTimer.stop();
    m_indexing = QtConcurrent::run([records = std::exchange(m_unindexed, {}), need] {
        auto index = std::make_shared<SearchIndex>();
        if (need == IndexNeed::Now) {
            index->append(records); // on every thread
        } else {
            // On one thread, leaving the other to the window's.
            for (const Prompt &prompt : records)
                index->append(prompt);
        }
        return index;
    });
    m_indexingWatcher.setFuture(m_indexing);
}

void PromptStore::takeMadeIndex() const
{
    beginIndexing(IndexNeed::Now);
    if (!m_indexing.isValid())
        return;
    const std::shared_ptr<SearchIndex> made = m_indexing.takeResult();
    m_index.append(std::move(*made));
}

void PromptStore::indexMade()
{
    takeMadeIndex();
    if (std::exchange(m_searchWaitsForIndex, false))
        startSearch();
}

void PromptStore::clearSearch()
{
    setSearchText(QString());
    m_currentPage = 1;
    setSearchQuery(QString());
}

void PromptStore::toggleTag(const QString &tag)
{
    if (!m_selectedTags.removeOne(tag))
        m_selectedTags.append(tag);
    m_currentPage = 1;
    notify();
}

void PromptStore::clearTagFilter()
{
    m_selectedTags.clear();
    m_showOnlyFavorites = false;
    m_currentPage = 1;
    notify();
}

void PromptStore::toggleShowOnlyFavorites()
{
    m_showOnlyFavorites = !m_showOnlyFavorites;
    m_currentPage = 1;
    notify();
}

void PromptStore::setPage(int page)
{
    m_currentPage = std::clamp(page, 1, totalPages());
    notify();
}

void PromptStore::nextPage()
{
    setPage(m_currentPage + 1);
}

void PromptStore::previousPage()
{
    setPage(m_currentPage - 1);
}

void PromptStore::setSortOrder(SortOrder order)
{
    if (order == m_order.order())
        return;
    m_order.setOrder(order);
    m_currentPage = 1;
    // A large library is ranked on a worker: the page changes once, when the new order is there.
    if (m_order.prepare(m_prompts, m_revision))
        notify();
}

void PromptStore::setSortContext(sortorder::Context context)
{
    m_order.setContext(std::move(context));
    if ((m_order.order() == SortOrder::Title || m_order.order() == SortOrder::MostUsed) && m_order.prepare(m_prompts, m_revision))
        notify();
}

// --- Derived values ----------------------------------------------------------------------------------------

const std::vector<qsizetype> &PromptStore::filteredIndices() const
{
    const PromptFilter::Criteria criteria{m_appliedSearchQuery, m_selectedTags, m_showOnlyFavorites};
    // Every prompt is shown without a look at the index, which may still be in the making after a load.
    const std::vector<qsizetype> &matches
        = m_filter.matches(m_prompts, PromptFilter::needsIndex(criteria) ? searchIndex() : m_index, m_revision, criteria);
    return m_order.arrange(m_prompts, m_revision, matches);
}

QList<Prompt> PromptStore::filteredPrompts() const
{
    const std::vector<qsizetype> &indices = filteredIndices();
    QList<Prompt> result;
    result.reserve(qsizetype(indices.size()));
    for (const qsizetype index : indices)
        result.append(m_prompts[index]);
    return result;
}

int PromptStore::filteredCount() const
{
    return int(filteredIndices().size());
}

int PromptStore::totalPages() const
{
    const qsizetype count = qsizetype(filteredIndices().size());
    return count == 0 ? 1 : int((count + pageSize - 1) / pageSize);
}

QList<Prompt> PromptStore::pagePrompts() const
{
    const std::vector<qsizetype> &indices = filteredIndices();
    const qint64 start = qint64(m_currentPage - 1) * pageSize;
    QList<Prompt> page;
    if (start < 0 || start >= qint64(indices.size()))
        return page;
    const qint64 end = std::min<qint64>(qint64(indices.size()), start + pageSize);
    for (qint64 i = start; i < end; ++i)
        page.append(m_prompts[indices[size_t(i)]]);
    return page;
}

QStringList PromptStore::allTags() const
{
    if (m_allTagsRevision != m_tagsRevision)
        rememberTags(sortedTags(m_prompts));
    return m_allTags;
}

void PromptStore::rememberTags(QStringList tags) const
{
    m_allTags = std::move(tags);
    m_allTagsRevision = m_tagsRevision;
}

std::optional<Prompt> PromptStore::promptById(const QString &id) const
{
    for (const Prompt &prompt : m_prompts) {
        if (prompt.id() == id)
            return prompt;
    }
    return std::nullopt;
}

QAbstractItemModel *PromptStore::pageModel() const
{
    return m_pageModel;
}

void PromptStore::notify()
{
    m_pageModel->setPrompts(pagePrompts());
    Q_EMIT changed();
}
}
