#include "store/libraryfile.h"

#include "platform/platform.h"
#include "services/logservice.h"
#include "store/promptmerge.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace lumarquill
{
// Suspends a coroutine until the prompt file has been loaded. The file keeps the waiting coroutines, so it
// can let them finish if it goes away first.
struct LibraryFile::LoadWait {
    LibraryFile *file;

    [[nodiscard]] bool await_ready() const noexcept { return !file->m_loading; }
    void await_suspend(std::coroutine_handle<> waiting) { file->m_loadWaiters.push_back(waiting); }
    void await_resume() const noexcept { }
};

// A delay on a timer owned by the file: a file that goes away resumes the waiting coroutine at once, and the
// coroutine, seeing the file end, stops.
struct LibraryFile::DelayWait {
    LibraryFile *file;
    std::chrono::milliseconds delay;

    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        file->m_delayWaiters.push_back(waiting);
        auto *timer = new QTimer(file);
        timer->setSingleShot(true);
        LibraryFile *owner = file;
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
std::function<Timestamp()> utcClockOf(const PromptStore::Dependencies &dependencies)
{
    if (dependencies.utcClock)
        return dependencies.utcClock;
    if (dependencies.clock)
        return [clock = dependencies.clock] { return clock().toUtc(); };
    return &Timestamp::nowUtc;
}
}

LibraryFile::LibraryFile(PromptStore &store)
    : m_store(store)
    , m_dependencies(store.m_dependencies)
    , m_retryDelay(m_dependencies.retryDelay)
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
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &LibraryFile::fileEvent);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &LibraryFile::fileEvent);
}

LibraryFile::~LibraryFile()
{
    close();
}

void LibraryFile::close()
{
    if (std::exchange(m_destroying, true))
        return;
    // Coroutines still waiting for the load or a delay end now instead of never.
    for (const std::coroutine_handle<> waiting : std::exchange(m_loadWaiters, {}))
        waiting.resume();
    for (const std::coroutine_handle<> waiting : std::exchange(m_delayWaiters, {}))
        waiting.resume();
    m_writerPool.waitForDone();
}

void LibraryFile::keepBeforeEditReplacesChange()
{
    m_writer->keepBeforeMergeOnNextWrite();
    m_editReplacingChange = true;
}

void LibraryFile::backUpBeforeImport(const QList<Prompt> &library)
{
    m_writer->backUpBeforeNextWrite(library, utcClockOf(m_dependencies)());
}

void LibraryFile::backUpBeforeRestore(const QList<Prompt> &library)
{
    m_writer->backUpBeforeNextWrite(library, utcClockOf(m_dependencies)(), QStringLiteral("before-restore"));
}

void LibraryFile::backUpBeforeMerge(const QList<Prompt> &library)
{
    m_writer->backUpBeforeNextWrite(library, utcClockOf(m_dependencies)(), QStringLiteral("before-merge"));
}

void LibraryFile::writeOnClose()
{
    // A change whose save was still waiting out its delay, or whose saves failed, is written now, so closing
    // the window loses nothing that can still be written; what cannot is at least on record.
    if (!hasUnsavedChanges() || m_loading)
        return;
    const std::optional<QString> path = promptFilePath();
    PromptFileWriter::Result result;
    // A file another program changed is merged first, as while the window is open; a few rounds at most.
    for (int round = 0; round < 3; ++round) {
        result = m_writer->write(path, m_store.m_prompts, m_changeSerial, m_fileGeneration, now());
        reportWrite(result, path);
        if (!result.superseded || !path)
            break;
        const PromptFileWriter::External external = result.external ? std::move(*result.external) : m_writer->readCurrent(*path, now());
        m_store.m_prompts = mergeLibraries(external.read.prompts, m_store.m_prompts);
        if (external.read.status == promptfile::ReadResult::Status::Failed)
            m_writer->keepAsideBeforeNextWrite(*path);
        else if (external.read.status == promptfile::ReadResult::Status::Loaded)
            m_writer->keepBeforeMergeOnNextWrite();
        m_fileGeneration = external.generation;
        log().info(
            QStringLiteral("The prompt file was changed by another program; the changes in memory are merged with it before closing"));
    }
    if (!result.written)
        log().error(QStringLiteral("The prompt library could not be saved to %1 before closing; its latest changes are lost")
                        .arg(path.value_or(QString())),
            result.error);
}

bool LibraryFile::hasWritten(quint64 serial) const
{
    return m_writer->writtenSerial() >= serial;
}

bool LibraryFile::hasUnsavedChanges() const
{
    return m_writer->writtenSerial() != m_changeSerial;
}

void LibraryFile::libraryChanged()
{
    ++m_changeSerial;
}

void LibraryFile::reportWrite(const PromptFileWriter::Result &result, const std::optional<QString> &path)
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
    if (result.keptBeforeRestoreAs)
        log().info(QStringLiteral("The library before the restore is kept as ") + *result.keptBeforeRestoreAs);
    if (result.keptBeforeMergeAs)
        log().info(QStringLiteral("The prompt file before the merge is kept as ") + *result.keptBeforeMergeAs);
    if (result.keptLibraryBeforeMergeAs) {
        log().info(QStringLiteral("The library before the merge of records kept elsewhere is kept as ") + *result.keptLibraryBeforeMergeAs);
        m_keptBeforeMerge = result.keptLibraryBeforeMergeAs;
    }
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
            Q_EMIT m_store.editReplacedChange(*result.keptBeforeMergeAs);
        else
            Q_EMIT m_store.mergedWithFile(*result.keptBeforeMergeAs);
    }
    if (result.rewroteRemovedFile && result.written)
        Q_EMIT m_store.removedFileRewritten(file);
    if (result.keptAsideAs && std::exchange(m_replacingUnreadable, false))
        Q_EMIT m_store.unreadableFileReplaced(*result.keptAsideAs);
    // Not written because the file changed: not a failure; the store saves again once it has taken it in.
    if (result.superseded)
        return;

    if (result.written) {
        m_retryTimer.stop();
        m_retryDelay = m_dependencies.retryDelay;
        if (std::exchange(m_saveFailing, false)) {
            log().info(QStringLiteral("The prompt library is saved again to ") + file);
            Q_EMIT m_store.savingRecovered(file);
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
            log().error(
                QStringLiteral("The prompt library could not be saved to %1; changes stay in memory and saving is retried").arg(file),
                reason);
        Q_EMIT m_store.savingFailed(reason, file);
    }
    if (!m_retryTimer.isActive() && hasUnsavedChanges()) {
        m_retryTimer.start(m_retryDelay);
        m_retryDelay = std::min(m_retryDelay * 2, m_dependencies.maxRetryDelay);
    }
}

LogService &LibraryFile::log() const
{
    return m_dependencies.log ? *m_dependencies.log : LogService::instance();
}

Timestamp LibraryFile::now() const
{
    return m_dependencies.clock ? m_dependencies.clock() : Timestamp::now();
}

std::optional<QString> LibraryFile::promptFilePath() const
{
    const std::optional<QString> folder = m_store.folders().applicationSupport();
    if (!folder)
        return std::nullopt;
    // Joined with "/" whatever the platform's own separator.
    return *folder + QStringLiteral("/lumarquill/prompts.json");
}

// --- Life cycle and persistence --------------------------------------------------------------------------

QCoro::Task<> LibraryFile::load()
{
    QPointer<LibraryFile> self(this);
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
        // Copies an earlier version kept beside the file join the others in the history folder.
        promptfile::adoptCopiesBeside(filePath);
        promptfile::makeHistoryPrivate(filePath);
        promptfile::ReadResult read = promptfile::read(filePath, readingTime);
        Prepared prepared = PromptStore::prepare(read.prompts, PromptStore::IndexNow::IfSmall);
        prepared.read = std::move(read);
        return prepared;
    });
    Prepared loaded = co_await reading;
    promptfile::ReadResult &result = loaded.read;
    if (!self || m_destroying)
        co_return;

    if (!result.prompts.isEmpty()) {
        const bool wasEmpty = m_store.m_prompts.isEmpty();
        if (loaded.index)
            m_store.indexToChange().append(std::move(*loaded.index));
        else
            m_store.startIndexing(result.prompts);
        if (wasEmpty)
            m_store.m_prompts = std::move(result.prompts);
        else
            m_store.m_prompts.append(result.prompts);
        m_store.libraryChanged(true);
        if (wasEmpty)
            m_store.rememberTags(std::move(loaded.tags));
    }
    switch (result.status) {
    case promptfile::ReadResult::Status::Missing:
        log().info(QStringLiteral("No existing prompt data found"));
        break;
    case promptfile::ReadResult::Status::Loaded:
        log().info(QStringLiteral("Loaded %1 prompts from storage").arg(m_store.m_prompts.size()));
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
    static_cast<void>(takeInConflictCopies());
}

void LibraryFile::finishLoading()
{
    m_loading = false;
    m_loaded = true;
    m_store.notify();
    for (const std::coroutine_handle<> waiting : std::exchange(m_loadWaiters, {}))
        waiting.resume();
}

QCoro::Task<> LibraryFile::save()
{
    QPointer<LibraryFile> self(this);
    LoadWait loaded { this };
    co_await loaded;
    if (!self || m_destroying)
        co_return;

    const std::optional<QString> path = promptFilePath();
    const QList<Prompt> snapshot = m_store.m_prompts;
    const quint64 serial = m_changeSerial;
    const Timestamp savedAt = now();
    const quint64 basedOn = m_fileGeneration;
    const std::shared_ptr<PromptFileWriter> writer = m_writer;
    struct Written {
        PromptFileWriter::Result result;
        Prepared external; // the search text and tags of a changed file handed back
    };
    QFuture<Written> writing = QtConcurrent::run(&m_writerPool, [writer, path, snapshot, serial, basedOn, savedAt] {
        Written written { writer->write(path, snapshot, serial, basedOn, savedAt), {} };
        if (written.result.external)
            written.external = PromptStore::prepare(written.result.external->read.prompts);
        return written;
    });
    Written written = co_await writing;
    if (!self || m_destroying)
        co_return;

    const PromptFileWriter::Result &result = written.result;
    reportWrite(result, path);
    watchFile();
    Q_EMIT m_store.saveFinished(result.written);
    m_store.notify();
    if (written.result.external) {
        QCoro::Task<> takingIn = takeInExternal(std::move(*written.result.external), std::move(written.external));
        co_await takingIn;
    }
}

QCoro::Task<> LibraryFile::scheduleSave()
{
    QPointer<LibraryFile> self(this);
    DelayWait delay { this, m_dependencies.saveDelay };
    co_await delay;
    if (!self || m_destroying)
        co_return;
    QCoro::Task<> saving = save();
    co_await saving;
}

// --- Changes made to the prompt file by other programs ---------------------------------------------------
// Sync clients, editors and version control rewrite the file while the window is open, often by writing a new
// file and renaming it over the old one; the folder is watched as well, and the file watched again each time.

void LibraryFile::watchFile()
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

void LibraryFile::fileEvent()
{
    // Our own writes come here too; the check tells them apart by the fingerprint of what was written.
    if (!m_watchTimer.isActive())
        m_watchTimer.start(m_dependencies.watchDelay);
}

QCoro::Task<> LibraryFile::checkFile()
{
    QPointer<LibraryFile> self(this);
    const std::optional<QString> path = promptFilePath();
    if (!m_loaded || m_loading || m_destroying || !path)
        co_return;
    if (m_checking) {
        m_checkAgain = true;
        co_return;
    }
    m_checking = true;
    // Whatever ends this check (a failure on the worker too), the next event checks again.
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_checking = false;
    });
    do {
        m_checkAgain = false;
        const std::shared_ptr<PromptFileWriter> writer = m_writer;
        const QString filePath = *path;
        const Timestamp readingTime = now();
        // On the writer's thread, so a check never runs between a save's look at the file and its write.
        QFuture<ExternalPrepared> checking = QtConcurrent::run(&m_writerPool, [writer, filePath, readingTime] {
            ExternalPrepared checked { writer->check(filePath, readingTime), {} };
            if (checked.external)
                checked.prepared = PromptStore::prepare(checked.external->read.prompts);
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
    // A sync client sets its conflict copies beside the file: the folder's events bring them here too.
    static_cast<void>(takeInConflictCopies());
}

QCoro::Task<> LibraryFile::takeInExternal(PromptFileWriter::External external, Prepared prepared)
{
    QPointer<LibraryFile> self(this);
    const QString path = promptFilePath().value_or(QString());
    promptfile::ReadResult &read = external.read;
    if (read.status == promptfile::ReadResult::Status::Missing) {
        // Removed, or renamed away: the library in memory is what there is, so it goes back into the file. The
        // same version stays taken in, so this write goes ahead.
        log().info(QStringLiteral("The prompt file was removed by another program; the library in memory is written to it again"));
        Q_EMIT m_store.removedFileRewritten(path);
        static_cast<void>(save());
        co_return;
    }
    if (external.generation <= m_fileGeneration)
        co_return; // taken in already
    if (read.status == promptfile::ReadResult::Status::Failed) {
        // Perhaps still being written: read again shortly, writing nothing meanwhile.
        if (!m_unreadable || m_unreadable->generation != external.generation) {
            log().info(
                QStringLiteral("The prompt file was changed by another program but cannot be read yet (%1); it is read again shortly")
                    .arg(read.error));
            m_unreadable = Unreadable { external.generation, std::move(read.prompts), 0 };
        }
        m_unreadableTimer.start(m_dependencies.unreadableRetryDelay);
        co_return;
    }

    m_unreadable.reset();
    m_unreadableTimer.stop();
    if (!hasUnsavedChanges()) {
        // Nothing here that the file lacks: the library simply becomes the file's.
        const qsizetype count = read.prompts.size();
        m_store.replaceLibrary(std::move(read.prompts), std::move(*prepared.index), std::move(prepared.tags));
        m_fileGeneration = external.generation;
        log().info(QStringLiteral("The prompt file was changed by another program; loaded %1 prompts from it").arg(count));
        Q_EMIT m_store.reloadedFromFile(path);
        co_return;
    }
    const qsizetype theirs = read.prompts.size();
    const qsizetype ours = m_store.m_prompts.size();
    QCoro::Task<bool> merging = mergeIn(std::move(read.prompts), external.generation);
    const bool merged = co_await merging;
    if (!self || m_destroying || !merged)
        co_return;
    log().info(
        QStringLiteral("The prompt file was changed by another program while changes here were unsaved; its %1 prompts and the %2 in "
                       "memory are merged into %3")
            .arg(theirs)
            .arg(ours)
            .arg(m_store.m_prompts.size()));
    // The merged library is written, after the file as it is now has been kept beside it.
    m_writer->keepBeforeMergeOnNextWrite();
    static_cast<void>(save());
}

QCoro::Task<bool> LibraryFile::mergeIn(QList<Prompt> theirs, quint64 generation)
{
    QPointer<LibraryFile> self(this);
    for (;;) {
        const QList<Prompt> local = m_store.m_prompts;
        const quint64 serial = m_changeSerial;
        QFuture<Prepared> merging = QtConcurrent::run([theirs, local] {
            QList<Prompt> merged = mergeLibraries(theirs, local);
            Prepared prepared = PromptStore::prepare(merged);
            prepared.read.prompts = std::move(merged);
            return prepared;
        });
        Prepared merged = co_await merging;
        if (!self || m_destroying || generation <= m_fileGeneration)
            co_return false;
        if (serial != m_changeSerial)
            continue; // the list changed meanwhile: merged again with the list as it is now
        m_store.replaceLibrary(std::move(merged.read.prompts), std::move(*merged.index), std::move(merged.tags));
        m_fileGeneration = generation;
        libraryChanged();
        co_return true;
    }
}

QCoro::Task<> LibraryFile::giveUpOnUnreadable()
{
    QPointer<LibraryFile> self(this);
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

// --- Conflict copies ---------------------------------------------------------------------------------------
// Two machines that changed the library while apart: the sync client keeps one file as prompts.json and sets
// the other beside it under a name of its own. Its records join the library by the rule of another program's
// change, and the copy goes into the kept copies, so that the sync client does not bring it back.

std::vector<LibraryFile::FoundConflict> LibraryFile::findConflictCopies(const QString &promptFile)
{
    std::vector<FoundConflict> found;
    const QFileInfo file(promptFile);
    const QStringList names = QDir(file.path()).entryList({ file.completeBaseName() + QStringLiteral("*") }, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (std::optional<promptfile::ConflictCopy> copy = promptfile::recogniseConflictCopy(promptFile, name))
            found.push_back({ file.path() + u'/' + name, std::move(*copy), {} });
    }
    return found;
}

QCoro::Task<promptfile::ReadResult> LibraryFile::readConflictCopy(QString path)
{
    const promptfile::ReadFunction readCopy = m_dependencies.readCopy ? m_dependencies.readCopy : &promptfile::readCopy;
    const Timestamp readingTime = now();
    QFuture<promptfile::ReadResult> reading = QtConcurrent::run([readCopy, path, readingTime] {
        try {
            return readCopy(path, readingTime);
        } catch (const std::exception &error) {
            promptfile::ReadResult failed;
            failed.status = promptfile::ReadResult::Status::Failed;
            failed.error = QString::fromLocal8Bit(error.what());
            return failed;
        }
    });
    co_return co_await reading;
}

QCoro::Task<> LibraryFile::takeInConflictCopies()
{
    QPointer<LibraryFile> self(this);
    const std::optional<QString> path = promptFilePath();
    if (!path || !m_loaded || m_loading || m_destroying)
        co_return;
    if (m_takingConflicts) {
        m_conflictsAgain = true;
        co_return;
    }
    m_takingConflicts = true;
    // Whatever ends this turn, the next look at the folder takes its copies in.
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_takingConflicts = false;
    });
    KeptThisTurn kept;
    do {
        m_conflictsAgain = false;
        const QString promptFile = *path;
        QFuture<std::vector<FoundConflict>> finding = QtConcurrent::run([promptFile] { return findConflictCopies(promptFile); });
        std::vector<FoundConflict> found = co_await finding;
        if (!self || m_destroying)
            co_return;
        // One at a time: a copy is read only when its turn comes, so at most one is in memory.
        for (FoundConflict &conflict : found) {
            if (m_toldConflicts.contains(conflict.path))
                continue;
            QCoro::Task<promptfile::ReadResult> reading = readConflictCopy(conflict.path);
            conflict.read = co_await reading;
            if (!self || m_destroying)
                co_return;
            if (conflict.read.tooLarge) {
                m_toldConflicts.insert(conflict.path);
                log().warning(QStringLiteral("The conflict copy %1 is larger than %2 MiB, more than any library; it is not read or merged "
                                             "and stays where it is")
                                  .arg(conflict.path)
                                  .arg(promptfile::copySizeLimit >> 20));
                Q_EMIT m_store.conflictCopyTooLarge(conflict.path);
                continue;
            }
            if (conflict.read.status != promptfile::ReadResult::Status::Loaded) {
                // Perhaps still arriving; perhaps broken. Either way it stays where it is, named once.
                m_toldConflicts.insert(conflict.path);
                log().warning(QStringLiteral("The conflict copy %1 cannot be read (%2); it is not merged and stays where it is")
                                  .arg(conflict.path, conflict.read.error));
                Q_EMIT m_store.conflictCopyUnreadable(conflict.path);
                continue;
            }
            const QString copyPath = conflict.path;
            std::optional<QString> failure;
            try {
                QCoro::Task<bool> merging = mergeConflictCopy(std::move(conflict), kept);
                co_await merging;
            } catch (const std::exception &error) {
                failure = QString::fromLocal8Bit(error.what());
            }
            if (!self || m_destroying)
                co_return;
            if (failure) {
                m_toldConflicts.insert(copyPath);
                log().error(QStringLiteral("The conflict copy %1 could not be merged; it stays where it is").arg(copyPath), failure);
                Q_EMIT m_store.conflictCopyUnreadable(copyPath);
            }
        }
    } while (m_conflictsAgain);
}

QCoro::Task<bool> LibraryFile::mergeConflictCopy(FoundConflict conflict, KeptThisTurn &kept)
{
    QPointer<LibraryFile> self(this);
    const PromptStore::KeepReplaced keep
        = kept.path && kept.serial == m_changeSerial ? PromptStore::KeepReplaced::AlreadyKept : PromptStore::KeepReplaced::Yes;
    QCoro::Task<PromptStore::MergeOutcome> merging = m_store.mergeIntoLibrary(conflict.read.prompts, keep);
    const PromptStore::MergeOutcome merged = co_await merging;
    if (!self || m_destroying)
        co_return false;
    if (merged.keptBeforeMerge)
        kept.path = merged.keptBeforeMerge;
    kept.serial = m_changeSerial;
    const std::optional<QString> keptBefore = merged.keptBeforeMerge ? merged.keptBeforeMerge
        : merged.replaced > 0                                        ? kept.path
                                                                     : std::nullopt;
    const int changed = merged.changed;
    const std::optional<QString> path = promptFilePath();
    if (!path || !merged.saved) {
        log().info(QStringLiteral("The conflict copy %1 is merged but the library is not saved yet; the copy stays until it is")
                       .arg(conflict.path));
        co_return false;
    }
    const QString keptAs = promptfile::historyPath(*path, QStringLiteral("conflict"), utcClockOf(m_dependencies)());
    if (!promptfile::moveIntoHistory(conflict.path, keptAs)) {
        m_toldConflicts.insert(conflict.path);
        log().warning(QStringLiteral("The conflict copy %1 is merged into the library but could not be moved to %2; it stays where it is")
                          .arg(conflict.path, keptAs));
        co_return true;
    }
    promptfile::pruneCopies(*path, QStringLiteral("conflict"), PromptFileWriter::conflictCopies, keptAs);
    log().info(QStringLiteral("The %1 conflict copy %2 is merged into the library (%3 prompts added or changed) and kept as %4")
                   .arg(conflict.copy.clientName, conflict.path)
                   .arg(changed)
                   .arg(keptAs));
    const QString from = conflict.copy.device.isEmpty() ? QFileInfo(conflict.path).fileName() : conflict.copy.device;
    Q_EMIT m_store.conflictCopyMerged(
        conflict.copy.syncClient, conflict.copy.clientName, from, changed, keptAs, keptBefore.value_or(QString()));
    co_return true;
}
}
