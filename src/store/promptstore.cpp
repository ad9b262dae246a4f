#include "store/promptstore.h"

#include "model/promptid.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "store/promptdocument.h"
#include "store/promptfile.h"
#include "store/promptlistmodel.h"
#include "store/promptmerge.h"
#include "store/sortedtags.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace lumarquill
{
// Suspends a coroutine until the prompt file has been loaded. The store keeps the waiting coroutines, so it
// can let them finish if it goes away first.
struct PromptStore::LoadWait {
    PromptStore *store;

    [[nodiscard]] bool await_ready() const noexcept { return !store->m_loading; }
    void await_suspend(std::coroutine_handle<> waiting) { store->m_loadWaiters.push_back(waiting); }
    void await_resume() const noexcept { }
};

// A delay on a timer owned by the store: a store that goes away resumes the waiting coroutine at once, and the
// coroutine, seeing the store end, stops.
struct PromptStore::DelayWait {
    PromptStore *store;
    std::chrono::milliseconds delay;

    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        store->m_delayWaiters.push_back(waiting);
        auto *timer = new QTimer(store);
        timer->setSingleShot(true);
        PromptStore *owner = store;
        QObject::connect(timer, &QTimer::timeout, owner, [owner, timer, waiting] {
            std::erase(owner->m_delayWaiters, waiting);
            timer->deleteLater();
            waiting.resume();
        });
        timer->start(delay);
    }
    void await_resume() const noexcept { }
};

namespace
{
// From this many prompts the library is searched on a worker as the query is typed: the page shows the last
// finished search's results until the newest query's come in, and the window is never held up by a search.
// A loaded library this large has its index made after its records are shown.
constexpr qsizetype searchOnWorkerFrom = 16384;
// How long the index of a loaded library waits for the window to show the first page, unless it is needed sooner.
constexpr std::chrono::milliseconds indexingDelay{400};
}

namespace
{
std::function<Timestamp()> utcClockOf(const PromptStore::Dependencies &dependencies)
{
    if (dependencies.utcClock)
        return dependencies.utcClock;
    if (dependencies.clock)
        return [clock = dependencies.clock] { return clock().toUtc(); };
    return &Timestamp::nowUtc;
}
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
    , m_retryDelay(m_dependencies.retryDelay)
    , m_pageModel(new PromptListModel(this))
    , m_writer(std::make_shared<PromptFileWriter>(m_dependencies.writeFile, utcClockOf(m_dependencies)))
{
    m_writerPool.setMaxThreadCount(1);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (hasUnsavedChanges())
            static_cast<void>(save());
    });
    m_watchTimer.setSingleShot(true);
    m_unreadableTimer.setSingleShot(true);
    connect(&m_watchTimer, &QTimer::timeout, this, [this] { static_cast<void>(checkFile()); });
    connect(&m_unreadableTimer, &QTimer::timeout, this, [this] { static_cast<void>(checkFile()); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &PromptStore::fileEvent);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &PromptStore::fileEvent);
    connect(&m_searchWatcher, &QFutureWatcherBase::finished, this, &PromptStore::searchFinished);
    connect(&m_indexingWatcher, &QFutureWatcherBase::finished, this, &PromptStore::indexMade);
    m_indexTimer.setSingleShot(true);
    connect(&m_indexTimer, &QTimer::timeout, this, [this] { beginIndexing(IndexNeed::Later); });
}

PromptStore::~PromptStore()
{
    m_destroying = true;
    // Coroutines still waiting for the load or a delay end now instead of never.
    for (const std::coroutine_handle<> waiting : std::exchange(m_loadWaiters, {}))
        waiting.resume();
    for (const std::coroutine_handle<> waiting : std::exchange(m_delayWaiters, {}))
        waiting.resume();
    m_writerPool.waitForDone();
    // A search still running reads the index. An index still to be made is not made now.
    if (m_searchWork.isValid())
        m_searchWork.waitForFinished();
    writeOnClose();
}

void PromptStore::writeOnClose()
{
    // A change whose save was still waiting out its delay, or whose saves failed, is written now, so closing
    // the window loses nothing that can still be written; what cannot is at least on record.
    if (!hasUnsavedChanges() || m_loading)
        return;
    const std::optional<QString> path = promptFilePath();
    PromptFileWriter::Result result;
    // A file another program changed is merged first, as while the window is open; a few rounds at most.
    for (int round = 0; round < 3; ++round) {
        result = m_writer->write(path, m_prompts, m_changeSerial, m_fileGeneration, now());
        reportWrite(result, path);
        if (!result.superseded || !path)
            break;
        const PromptFileWriter::External external = result.external ? std::move(*result.external) : m_writer->readCurrent(*path, now());
        m_prompts = mergeLibraries(external.read.prompts, m_prompts);
        if (external.read.status == promptfile::ReadResult::Status::Failed)
            m_writer->keepAsideBeforeNextWrite(*path);
        else if (external.read.status == promptfile::ReadResult::Status::Loaded)
            m_writer->keepBeforeMergeOnNextWrite();
        m_fileGeneration = external.generation;
        log().info(QStringLiteral("The prompt file was changed by another program; the changes in memory are merged with it before closing"));
    }
    if (!result.written)
        log().error(QStringLiteral("The prompt library could not be saved to %1 before closing; its latest changes are lost")
                        .arg(path.value_or(QString())),
                    result.error);
}

bool PromptStore::hasUnsavedChanges() const
{
    return m_writer->writtenSerial() != m_changeSerial;
}

void PromptStore::changedLibrary()
{
    ++m_changeSerial;
}

void PromptStore::reportWrite(const PromptFileWriter::Result &result, const std::optional<QString> &path)
{
    const QString file = path.value_or(QString());
    if (result.keptAsideAs)
        log().warning(QStringLiteral("The prompt file could not be read completely, so it was kept as %1; the prompts in memory "
                                     "are saved to %2")
                          .arg(*result.keptAsideAs, file));
    if (result.keptAsideUnsaved)
        log().warning(QStringLiteral("The prompt file could not be read completely, so it was kept as %1; the prompts in memory "
                                     "are not saved yet")
                          .arg(*result.keptAsideUnsaved));
    if (result.backedUpAs)
        log().info(QStringLiteral("The library before the import is kept as ") + *result.backedUpAs);
    if (result.keptBeforeMergeAs)
        log().info(QStringLiteral("The prompt file before the merge is kept as ") + *result.keptBeforeMergeAs);
    if (result.rewroteRemovedFile && result.written)
        log().info(QStringLiteral("The prompt file was removed by another program; the library in memory is written to it again"));
    if (result.openToOthers && !std::exchange(m_toldOpenToOthers, true))
        log().warning(QStringLiteral("The prompt file %1 is on a file system that does not keep Unix file modes; it is saved, but other "
                                     "users of this computer may be able to read it")
                          .arg(file));
    if (m_destroying)
        return;
    if (result.keptBeforeMergeAs) {
        if (std::exchange(m_editReplacingChange, false))
            Q_EMIT editReplacedChange(*result.keptBeforeMergeAs);
        else
            Q_EMIT mergedWithFile(*result.keptBeforeMergeAs);
    }
    if (result.rewroteRemovedFile && result.written)
        Q_EMIT removedFileRewritten(file);
    if (result.keptAsideAs && std::exchange(m_replacingUnreadable, false))
        Q_EMIT unreadableFileReplaced(*result.keptAsideAs);
    // Not written because the file changed: not a failure; the store saves again once it has taken it in.
    if (result.superseded)
        return;

    if (result.written) {
        m_retryTimer.stop();
        m_retryDelay = m_dependencies.retryDelay;
        if (std::exchange(m_saveFailing, false)) {
            log().info(QStringLiteral("The prompt library is saved again to ") + file);
            Q_EMIT savingRecovered(file);
        }
        return;
    }
    // One log entry and one signal per streak of failures, not one per change; the retries go on meanwhile.
    const QString reason = result.error.value_or(QString());
    if (!std::exchange(m_saveFailing, true)) {
        if (result.keepAsideError)
            log().error(QStringLiteral("The prompt file that could not be read was not overwritten; changes stay unsaved until it can "
                                       "be kept aside"),
                        reason);
        else
            log().error(QStringLiteral("The prompt library could not be saved to %1; changes stay in memory and saving is retried")
                            .arg(file),
                        reason);
        Q_EMIT savingFailed(reason, file);
    }
    if (!m_retryTimer.isActive() && hasUnsavedChanges()) {
        m_retryTimer.start(m_retryDelay);
        m_retryDelay = std::min(m_retryDelay * 2, m_dependencies.maxRetryDelay);
    }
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

std::optional<QString> PromptStore::promptFilePath() const
{
    const std::optional<QString> folder = folders().applicationSupport();
    if (!folder)
        return std::nullopt;
    // Joined with "/" whatever the platform's own separator.
    return *folder + QStringLiteral("/lumarquill/prompts.json");
}

// --- Life cycle and persistence --------------------------------------------------------------------------

QCoro::Task<> PromptStore::load()
{
    QPointer<PromptStore> self(this);
    m_loading = true;
    log().info(QStringLiteral("Initializing PromptStore"));

    const std::optional<QString> path = promptFilePath();
    if (!path) {
        log().error(QStringLiteral("Error initializing PromptStore"), QStringLiteral("the system reports no application-support folder"),
                    QStringLiteral("PromptStore::load"));
        finishLoading();
        co_return;
    }

    // Reading and decoding run on a worker; the records are applied here, on the UI thread, in one step.
    const QString filePath = *path;
    const Timestamp readingTime = now();
    // The future is a named local: temporaries inside a co_await expression are not safe with every compiler.
    // The search text and the tag list of the records are made there too, so the UI thread only takes them.
    QFuture<Prepared> reading = QtConcurrent::run([filePath, readingTime] {
        promptfile::ReadResult read = promptfile::read(filePath, readingTime);
        Prepared prepared = prepare(read.prompts, IndexNow::IfSmall);
        prepared.read = std::move(read);
        return prepared;
    });
    Prepared loaded = co_await reading;
    promptfile::ReadResult &result = loaded.read;
    if (!self || m_destroying)
        co_return;

    if (!result.prompts.isEmpty()) {
        const bool wasEmpty = m_prompts.isEmpty();
        if (loaded.index)
            indexToChange().append(std::move(*loaded.index));
        else
            startIndexing(result.prompts);
        if (wasEmpty)
            m_prompts = std::move(result.prompts);
        else
            m_prompts.append(result.prompts);
        libraryChanged(true);
        if (wasEmpty)
            rememberTags(std::move(loaded.tags));
    }
    switch (result.status) {
    case promptfile::ReadResult::Status::Missing:
        log().info(QStringLiteral("No existing prompt data found"));
        break;
    case promptfile::ReadResult::Status::Loaded:
        log().info(QStringLiteral("Loaded %1 prompts from storage").arg(m_prompts.size()));
        break;
    case promptfile::ReadResult::Status::Failed:
        log().error(QStringLiteral("Error initializing PromptStore"), result.error, result.trace);
        // The file keeps what could not be read; the next save moves it aside instead of overwriting it.
        m_writer->keepAsideBeforeNextWrite(filePath);
        break;
    }
    m_writer->setKnownFile(result.fingerprint);
    finishLoading();
    watchFile();
}

void PromptStore::finishLoading()
{
    m_loading = false;
    m_loaded = true;
    notify();
    for (const std::coroutine_handle<> waiting : std::exchange(m_loadWaiters, {}))
        waiting.resume();
}

QCoro::Task<> PromptStore::save()
{
    QPointer<PromptStore> self(this);
    LoadWait loaded{this};
    co_await loaded;
    if (!self || m_destroying)
        co_return;

    const std::optional<QString> path = promptFilePath();
    const QList<Prompt> snapshot = m_prompts;
    const quint64 serial = m_changeSerial;
    const Timestamp savedAt = now();
    const quint64 basedOn = m_fileGeneration;
    const std::shared_ptr<PromptFileWriter> writer = m_writer;
    struct Written {
        PromptFileWriter::Result result;
        Prepared external; // the search text and tags of a changed file handed back
    };
    QFuture<Written> writing = QtConcurrent::run(&m_writerPool, [writer, path, snapshot, serial, basedOn, savedAt] {
        Written written{writer->write(path, snapshot, serial, basedOn, savedAt), {}};
        if (written.result.external)
            written.external = prepare(written.result.external->read.prompts);
        return written;
    });
    Written written = co_await writing;
    if (!self || m_destroying)
        co_return;

    const PromptFileWriter::Result &result = written.result;
    reportWrite(result, path);
    watchFile();
    Q_EMIT saveFinished(result.written);
    notify();
    if (written.result.external) {
        QCoro::Task<> takingIn = takeInExternal(std::move(*written.result.external), std::move(written.external));
        co_await takingIn;
    }
}

QCoro::Task<> PromptStore::scheduleSave()
{
    QPointer<PromptStore> self(this);
    DelayWait delay{this, m_dependencies.saveDelay};
    co_await delay;
    if (!self || m_destroying)
        co_return;
    QCoro::Task<> saving = save();
    co_await saving;
}

// --- Changes made to the prompt file by other programs ---------------------------------------------------
// Sync clients, editors and version control rewrite the file while the window is open, often by writing a new
// file and renaming it over the old one; the folder is watched as well, and the file watched again each time.

void PromptStore::watchFile()
{
    const std::optional<QString> path = promptFilePath();
    if (!path || m_destroying)
        return;
    const QString folder = QFileInfo(*path).path();
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
    if (!m_watcher.files().contains(*path) && QFileInfo(*path).isFile())
        m_watcher.addPath(*path);
}

void PromptStore::fileEvent()
{
    // Our own writes come here too; the check tells them apart by the fingerprint of what was written.
    if (!m_watchTimer.isActive())
        m_watchTimer.start(m_dependencies.watchDelay);
}

QCoro::Task<> PromptStore::checkFile()
{
    QPointer<PromptStore> self(this);
    const std::optional<QString> path = promptFilePath();
    if (!m_loaded || m_loading || m_destroying || !path)
        co_return;
    if (m_checking) {
        m_checkAgain = true;
        co_return;
    }
    m_checking = true;
    do {
        m_checkAgain = false;
        const std::shared_ptr<PromptFileWriter> writer = m_writer;
        const QString filePath = *path;
        const Timestamp readingTime = now();
        // On the writer's thread, so a check never runs between a save's look at the file and its write.
        QFuture<ExternalPrepared> checking = QtConcurrent::run(&m_writerPool, [writer, filePath, readingTime] {
            ExternalPrepared checked{writer->check(filePath, readingTime), {}};
            if (checked.external)
                checked.prepared = prepare(checked.external->read.prompts);
            return checked;
        });
        ExternalPrepared checked = co_await checking;
        if (!self || m_destroying)
            co_return;
        watchFile();
        if (checked.external) {
            QCoro::Task<> takingIn = takeInExternal(std::move(*checked.external), std::move(checked.prepared));
            co_await takingIn;
            if (!self || m_destroying)
                co_return;
        } else if (m_unreadable && !m_unreadableTimer.isActive()) {
            // Still the same unreadable file.
            if (++m_unreadable->attempts < m_dependencies.unreadableRetries) {
                m_unreadableTimer.start(m_dependencies.unreadableRetryDelay);
            } else {
                QCoro::Task<> givingUp = giveUpOnUnreadable();
                co_await givingUp;
                if (!self || m_destroying)
                    co_return;
            }
        }
    } while (m_checkAgain);
    m_checking = false;
}

QCoro::Task<> PromptStore::takeInExternal(PromptFileWriter::External external, Prepared prepared)
{
    QPointer<PromptStore> self(this);
    const QString path = promptFilePath().value_or(QString());
    promptfile::ReadResult &read = external.read;
    if (read.status == promptfile::ReadResult::Status::Missing) {
        // Removed, or renamed away: the library in memory is what there is, so it goes back into the file. The
        // same version stays taken in, so this write goes ahead.
        log().info(QStringLiteral("The prompt file was removed by another program; the library in memory is written to it again"));
        Q_EMIT removedFileRewritten(path);
        static_cast<void>(save());
        co_return;
    }
    if (external.generation <= m_fileGeneration)
        co_return; // taken in already
    if (read.status == promptfile::ReadResult::Status::Failed) {
        // Perhaps still being written: read again shortly, writing nothing meanwhile.
        if (!m_unreadable || m_unreadable->generation != external.generation) {
            log().info(QStringLiteral("The prompt file was changed by another program but cannot be read yet (%1); it is read again shortly")
                           .arg(read.error));
            m_unreadable = Unreadable{external.generation, std::move(read.prompts), 0};
        }
        m_unreadableTimer.start(m_dependencies.unreadableRetryDelay);
        co_return;
    }

    m_unreadable.reset();
    m_unreadableTimer.stop();
    if (!hasUnsavedChanges()) {
        // Nothing here that the file lacks: the library simply becomes the file's.
        const qsizetype count = read.prompts.size();
        replaceLibrary(std::move(read.prompts), std::move(*prepared.index), std::move(prepared.tags));
        m_fileGeneration = external.generation;
        log().info(QStringLiteral("The prompt file was changed by another program; loaded %1 prompts from it").arg(count));
        Q_EMIT reloadedFromFile(path);
        co_return;
    }
    const qsizetype theirs = read.prompts.size();
    const qsizetype ours = m_prompts.size();
    QCoro::Task<bool> merging = mergeIn(std::move(read.prompts), external.generation);
    const bool merged = co_await merging;
    if (!self || m_destroying || !merged)
        co_return;
    log().info(QStringLiteral("The prompt file was changed by another program while changes here were unsaved; its %1 prompts and the %2 in "
                              "memory are merged into %3")
                   .arg(theirs)
                   .arg(ours)
                   .arg(m_prompts.size()));
    // The merged library is written, after the file as it is now has been kept beside it.
    m_writer->keepBeforeMergeOnNextWrite();
    static_cast<void>(save());
}

QCoro::Task<bool> PromptStore::mergeIn(QList<Prompt> theirs, quint64 generation)
{
    QPointer<PromptStore> self(this);
    for (;;) {
        const QList<Prompt> local = m_prompts;
        const quint64 serial = m_changeSerial;
        QFuture<Prepared> merging = QtConcurrent::run([theirs, local] {
            QList<Prompt> merged = mergeLibraries(theirs, local);
            Prepared prepared = prepare(merged);
            prepared.read.prompts = std::move(merged);
            return prepared;
        });
        Prepared merged = co_await merging;
        if (!self || m_destroying || generation <= m_fileGeneration)
            co_return false;
        if (serial != m_changeSerial)
            continue; // the list changed meanwhile: merged again with the list as it is now
        replaceLibrary(std::move(merged.read.prompts), std::move(*merged.index), std::move(merged.tags));
        m_fileGeneration = generation;
        changedLibrary();
        co_return true;
    }
}

QCoro::Task<> PromptStore::giveUpOnUnreadable()
{
    QPointer<PromptStore> self(this);
    const std::optional<QString> path = promptFilePath();
    Unreadable unreadable = *std::exchange(m_unreadable, std::nullopt);
    if (!path)
        co_return;
    log().info(QStringLiteral("The prompt file changed by another program stays unreadable; it is kept aside and the library in memory "
                              "is written in its place"));
    QCoro::Task<bool> merging = mergeIn(std::move(unreadable.readable), unreadable.generation);
    const bool merged = co_await merging;
    if (!self || m_destroying || !merged)
        co_return;
    m_writer->keepAsideBeforeNextWrite(*path);
    m_replacingUnreadable = true;
    static_cast<void>(save());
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
        m_writer->keepBeforeMergeOnNextWrite();
        m_editReplacingChange = true;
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

QCoro::Task<bool> PromptStore::importJson(QString text)
{
    QPointer<PromptStore> self(this);
    // Everything is read before anything changes; a large paste is decoded on a worker.
    const Timestamp readingTime = now();
    QFuture<Prepared> decoding = QtConcurrent::run([text, readingTime] {
        constexpr promptdocument::Mode mode = promptdocument::Mode::AllOrNothing;
        std::optional<promptdocument::Decoded> inPieces = promptdocument::decodeInPieces(JsonText(text), readingTime, mode);
        // A fault is told from one reading of the whole text.
        promptdocument::Decoded decoded = inPieces ? std::move(*inPieces) : promptdocument::decode(JsonText(text), readingTime, mode);
        Prepared prepared = prepare(decoded.prompts);
        prepared.read.prompts = std::move(decoded.prompts);
        prepared.accepted = !decoded.error;
        return prepared;
    });
    Prepared imported = co_await decoding;
    if (!self || m_destroying || !imported.accepted)
        co_return false;

    // What the import replaces is kept beside the file by the save below, before the file changes.
    if (!m_prompts.isEmpty())
        m_writer->backUpBeforeNextWrite(m_prompts, utcClockOf(m_dependencies)());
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

// --- Derived values ----------------------------------------------------------------------------------------

const std::vector<qsizetype> &PromptStore::filteredIndices() const
{
    const PromptFilter::Criteria criteria{m_appliedSearchQuery, m_selectedTags, m_showOnlyFavorites};
    // Every prompt is shown without a look at the index, which may still be in the making after a load.
    return m_filter.matches(m_prompts, PromptFilter::needsIndex(criteria) ? searchIndex() : m_index, m_revision, criteria);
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
