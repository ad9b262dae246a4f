/*
 * Lists the kept copies of the prompt file as model rows, counts the prompts in each in the
 * background, and restores, merges, shows or looks inside one of them. A listing replaces all
 * rows, carries over the counts it can and starts a count for each row still without one; results
 * come back on the object's own thread. Actions take a row number, copy that entry out before
 * their first wait and work from the copy, since a new listing may replace the rows meanwhile.
 * After a wait, a flow checks its QPointer before it touches a member, because the object may be
 * gone by then.
 */
#include "libraryhistory.h"

#include "dialogs.h"
#include "l10n/texts.h"
#include "platform/clipboard.h"
#include "services/analyticsservice.h"
#include "store/promptfile.h"
#include "store/promptstore.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace lumarquill
{
// Every awaited task is a named local: temporaries inside a co_await expression are not safe with GCC 12.
namespace
{
// What counting a copy found, besides a number of prompts.
constexpr int unreadable = -1;
// Both codes are below zero, so a count of zero or more means "read", and 0 stays a true count for
// a copy that holds no prompts.
constexpr int tooLarge = -2; // larger than promptfile::copySizeLimit: not read

// A kept copy read on a worker (a huge one is refused unread); a failure there, such as running out of memory,
// makes it unreadable.
promptfile::ReadResult readKept(const QString &path, const Timestamp &readingTime)
{
    // Caught here because an exception that left the worker would travel in the future: the then()
    // in startCounting() would not run, and the row would stay at "counting".
    try {
        return promptfile::readCopy(path, readingTime);
    } catch (const std::exception &error) {
        promptfile::ReadResult failed;
        failed.status = promptfile::ReadResult::Status::Failed;
        failed.error = QString::fromLocal8Bit(error.what());
        return failed;
    }
}

// The records of a kept copy, read on a worker; otherwise why not (unreadable or tooLarge).
QCoro::Task<std::variant<QList<Prompt>, int>> readCopy(QString path)
{
    // Taken on the calling thread and captured by value with the path, so the worker needs nothing
    // from the view-model.
    const Timestamp readingTime = Timestamp::now();
    QFuture<std::variant<QList<Prompt>, int>> reading = QtConcurrent::run([path, readingTime]() -> std::variant<QList<Prompt>, int> {
        promptfile::ReadResult read = readKept(path, readingTime);
        // Asked before the status, so that a copy refused for its size is told apart from one that
        // failed to read.
        if (read.tooLarge)
            return tooLarge;
        if (read.status != promptfile::ReadResult::Status::Loaded)
            return unreadable;
        return std::move(read.prompts);
    });
    co_return co_await reading;
}

// "296 bytes" / "296 字节", then "3.1 KB", "12.4 MB" alike in both languages.
QString sizeText(qint64 size, bool chinese)
{
    // 1023 stays in bytes, while 1024 becomes "1.0 KB"; 3200 gives 3200 / 1024 = 3.125, shown as
    // "3.1 KB". The C locale keeps the decimal point the same whatever the system's language.
    if (size < 1024)
        return QString::number(size) + (chinese ? QStringLiteral(" 字节") : QStringLiteral(" bytes"));
    return QLocale::c().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
}

// Four kinds are matched by name; "before-restore" and any kind not known here share the last
// text.
TextId whyOf(const QString &kind)
{
    if (kind == u"before-import")
        return TextId::KeptBeforeImport;
    if (kind == u"before-merge")
        return TextId::KeptBeforeMerge;
    if (kind == u"unreadable")
        return TextId::KeptUnreadable;
    if (kind == u"conflict")
        return TextId::KeptConflict;
    return TextId::KeptBeforeRestore;
}
}

// Starts without rows: nothing is listed until open() or a refresh. Half the ideal thread count
// may read copies at once: 8 gives 4, and 1 gives 0 by integer division, which max() lifts to 1,
// as the pool needs a thread to count at all.
LibraryHistory::LibraryHistory(Dependencies dependencies, QObject *parent)
    : QAbstractListModel(parent), m_dependencies(std::move(dependencies))
{
    // A few copies at a time: the window and the store's writer keep their share of the machine.
    m_counting.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
    // A restore, a merge or an import keeps a copy with its save: the page shows it once it is there.
    const auto follow = [this] {
        // Saves are ignored while the page is closed, which loses nothing, since open() lists
        // afresh.
        if (m_shown)
            refresh();
    };
    connect(m_dependencies.store, &PromptStore::saveFinished, this, follow);
    // A merged conflict copy joins the history after the save that holds its records.
    connect(m_dependencies.store, &PromptStore::conflictCopyMerged, this, follow);
}

LibraryHistory::~LibraryHistory()
{
    // Counts not yet begun are dropped first, so the wait lasts only as long as the reads already
    // running.
    m_counting.clear();
    m_counting.waitForDone();
}

bool LibraryHistory::chinese() const
{
    // Without the callback the texts are told in English.
    return m_dependencies.isChinese && m_dependencies.isChinese();
}

int LibraryHistory::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QHash<int, QByteArray> LibraryHistory::roleNames() const
{
    return { { WhenRole, "when" }, { WhyRole, "why" }, { KindRole, "kind" }, { CountTextRole, "countText" }, { SizeTextRole, "sizeText" },
        { ReadableRole, "readable" }, { SummaryRole, "summary" }, { FilePathRole, "filePath" }, { PromptsRole, "prompts" } };
}

QString LibraryHistory::whenText(const Entry &entry) const
{
    // Microseconds become whole milliseconds, as 1500999 gives 1500. The moment is read as UTC and
    // only then turned into local time, so the text follows the machine's time zone.
    return QDateTime::fromMSecsSinceEpoch(entry.copy.utcMicroseconds / 1000, Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString LibraryHistory::whyText(const Entry &entry) const
{
    return Texts::get(whyOf(entry.copy.kind), chinese());
}

QString LibraryHistory::countText(const Entry &entry) const
{
    if (!entry.prompts)
        return Texts::get(TextId::CopyCounting, chinese());
    // Tested before the general "below zero" check, which -2 would meet as well and be told as
    // unreadable.
    if (*entry.prompts == tooLarge)
        return Texts::get(TextId::CopyTooLarge, chinese());
    if (*entry.prompts < 0)
        return Texts::get(TextId::CopyUnreadable, chinese());
    return Texts::promptCount(*entry.prompts, chinese());
}

QString LibraryHistory::summary(const Entry &entry) const
{
    const QString separator = chinese() ? QStringLiteral("，") : QStringLiteral(", ");
    return whenText(entry) + separator + whyText(entry) + separator + countText(entry) + separator + sizeText(entry.copy.size, chinese());
}

QVariant LibraryHistory::data(const QModelIndex &index, int role) const
{
    // A view may ask with an index from before a listing that left fewer rows, hence the upper
    // bound.
    if (!index.isValid() || index.row() >= int(m_entries.size()))
        return {};
    const Entry &entry = m_entries[size_t(index.row())];
    switch (role) {
    case WhenRole:
        return whenText(entry);
    case WhyRole:
    case Qt::DisplayRole:
        return whyText(entry);
    case KindRole:
        return entry.copy.kind;
    case CountTextRole:
        return countText(entry);
    case SizeTextRole:
        return sizeText(entry.copy.size, chinese());
    case ReadableRole:
        // A copy still being counted stands as -1 here, so it is no more readable than a failed
        // one; a copy with 0 prompts is readable.
        return entry.prompts.value_or(-1) >= 0;
    case SummaryRole:
        return summary(entry);
    case FilePathRole:
        return entry.copy.filePath;
    case PromptsRole:
        // Folds "too large" into the one value for "no number": 12 stays 12, 0 stays 0, while -2
        // and a missing count both give -1. CountTextRole keeps them apart in words.
        return std::max(entry.prompts.value_or(-1), -1);
    }
    return {};
}

bool LibraryHistory::allCounted() const
{
    // A failed count is a count too, since only a missing value fails the test. An empty list
    // gives true.
    return std::all_of(m_entries.cbegin(), m_entries.cend(), [](const Entry &entry) { return entry.prompts.has_value(); });
}

void LibraryHistory::open()
{
    // Raised before the listing, so that a save finishing while the folder is read asks for
    // another round. Rows of an earlier listing stay in place until the new ones arrive.
    m_shown = true;
    refresh();
    if (m_dependencies.showPage)
        m_dependencies.showPage();
}

// Only one listing runs at a time. A call made during one just raises m_listAgain and ends at
// once, so whoever awaits that call does not wait for the listing; several such calls lead to one
// further round.
QCoro::Task<> LibraryHistory::refreshFlow()
{
    const QPointer<LibraryHistory> self(this);
    if (m_listing) {
        m_listAgain = true;
        co_return;
    }
    m_listing = true;
    Q_EMIT listingChanged();
    do {
        // Lowered before the folder is read: a request that comes in during the read raises it
        // again and gets its round. Lowered afterwards, that request would be lost.
        m_listAgain = false;
        // Asked anew in each round, as the file may have changed place; with no path the list
        // becomes empty.
        const std::optional<QString> path = m_dependencies.store->promptFilePath();
        QFuture<std::vector<promptfile::KeptCopy>> listing
            = QtConcurrent::run([path] { return path ? promptfile::listKeptCopies(*path) : std::vector<promptfile::KeptCopy> {}; });
        std::vector<promptfile::KeptCopy> copies = co_await listing;
        if (!self)
            co_return;
        // Counts already made stay with their copies (the same file, the same size).
        std::vector<Entry> entries;
        entries.reserve(copies.size());
        for (promptfile::KeptCopy &copy : copies) {
            Entry entry { std::move(copy), std::nullopt };
            for (const Entry &known : m_entries) {
                // The size guards against a file rewritten under the same name: counted as 12 at
                // 3200 bytes, it keeps 12 at 3200 but is read again at 3300. Failure codes carry
                // over too, so an unreadable copy is not retried while its size stays the same.
                if (known.copy.filePath == entry.copy.filePath && known.copy.size == entry.copy.size)
                    entry.prompts = known.prompts;
            }
            entries.push_back(std::move(entry));
        }
        beginResetModel();
        m_entries = std::move(entries);
        // Raised together with the rows and before startCounting() takes it, so results begun for
        // the earlier rows no longer match.
        ++m_generation;
        endResetModel();
        Q_EMIT countChanged();
        startCounting();
    } while (m_listAgain);
    m_listing = false;
    Q_EMIT listingChanged();
}

// Queues one read for each row without a count; the pool's thread limit decides how many run
// together. A copy whose count was still running when a new listing came is queued again, because
// the earlier result will be dropped.
void LibraryHistory::startCounting()
{
    const quint64 generation = m_generation;
    for (const Entry &entry : m_entries) {
        if (entry.prompts)
            continue;
        const QString path = entry.copy.filePath;
        const Timestamp readingTime = Timestamp::now();
        // The worker gets only values and never sees m_entries. The continuation is bound to this
        // object, so it runs on the object's thread and may change the rows without a lock.
        QtConcurrent::run(&m_counting, [path, readingTime] {
            const promptfile::ReadResult read = readKept(path, readingTime);
            if (read.tooLarge)
                return tooLarge;
            return read.status == promptfile::ReadResult::Status::Loaded ? int(read.prompts.size()) : unreadable;
        }).then(this, [this, generation, path](int prompts) {
            // A count begun in generation 3 that arrives in generation 4 is dropped here;
            // generation 4 has queued its own.
            if (generation != m_generation)
                return;
            for (size_t i = 0; i < m_entries.size(); ++i) {
                if (m_entries[i].copy.filePath != path)
                    continue;
                m_entries[i].prompts = prompts;
                const QModelIndex changed = index(int(i));
                // Names just the roles that depend on the count, so views need not fetch the
                // others again.
                Q_EMIT dataChanged(changed, changed, { CountTextRole, ReadableRole, SummaryRole, PromptsRole });
            }
            // Sent after the row holds its number, so a listener that calls allCounted() finds
            // this count included.
            Q_EMIT counted();
        });
    }
}

// Returns a copy rather than a reference, which a listing during a wait would leave dangling. A
// row out of range, such as -1 for "no selection", gives nothing.
std::optional<LibraryHistory::Entry> LibraryHistory::entryAt(int row) const
{
    if (row < 0 || row >= int(m_entries.size()))
        return std::nullopt;
    return m_entries[size_t(row)];
}

// Gives nothing in three cases: no such row, the object gone, or a failed read. Only the last
// shows a notice, so callers can simply stop.
QCoro::Task<std::optional<LibraryHistory::ReadEntry>> LibraryHistory::readEntry(int row)
{
    const QPointer<LibraryHistory> self(this);
    std::optional<Entry> entry = entryAt(row);
    if (!entry)
        co_return std::nullopt;
    QCoro::Task<std::variant<QList<Prompt>, int>> reading = readCopy(entry->copy.filePath);
    std::variant<QList<Prompt>, int> read = co_await reading;
    if (!self)
        co_return std::nullopt;
    if (const int *failure = std::get_if<int>(&read)) {
        m_dependencies.notices->show(Texts::get(*failure == tooLarge ? TextId::CopyTooLargeToRead : TextId::CopyCannotBeRead, chinese()));
        co_return std::nullopt;
    }
    co_return ReadEntry { .entry = std::move(*entry), .records = std::move(std::get<QList<Prompt>>(read)) };
}

// The copy is read before the question is asked: the message can then name its real number of
// prompts, and the records restored are the very ones that were counted.
QCoro::Task<> LibraryHistory::restoreFlow(int row)
{
    const QPointer<LibraryHistory> self(this);
    QCoro::Task<std::optional<ReadEntry>> reading = readEntry(row);
    const std::optional<ReadEntry> read = co_await reading;
    if (!self || !read)
        co_return;
    const Entry &entry = read->entry;
    const QList<Prompt> &records = read->records;
    // Held so that the dialog's texts agree in language; the notice asks again, since the language
    // may change while the dialog is open.
    const bool chineseNow = chinese();
    const QString title = Texts::get(TextId::RestoreLibraryTitle, chineseNow);
    const QString message = Texts::restoreMessage(whenText(entry), int(records.size()), m_dependencies.store->totalCount(), chineseNow);
    // The button says what it does: a second Enter is no blind "OK" to replacing the library.
    QCoro::Task<bool> asking = m_dependencies.dialogs->confirmAction(title, message, Texts::get(TextId::Restore, chineseNow));
    const bool confirmed = co_await asking;
    if (!self || !confirmed)
        co_return;
    m_dependencies.store->restoreLibrary(records);
    AnalyticsService::instance().capture(QStringLiteral("library_restored"),
        { { QStringLiteral("kind"), entry.copy.kind }, { QStringLiteral("prompt_count"), records.size() } });
    m_dependencies.notices->show(Texts::get(TextId::LibraryRestored, chinese()));
}

// Asks no confirmation, unlike a restore. The outcome tells how many records changed and, if a
// copy was kept first, its path, of which the notice shows only the file name.
QCoro::Task<> LibraryHistory::mergeFlow(int row)
{
    const QPointer<LibraryHistory> self(this);
    QCoro::Task<std::optional<ReadEntry>> reading = readEntry(row);
    const std::optional<ReadEntry> read = co_await reading;
    if (!self || !read)
        co_return;
    const Entry &entry = read->entry;
    const QList<Prompt> &records = read->records;
    QCoro::Task<PromptStore::MergeOutcome> merging = m_dependencies.store->mergeIntoLibrary(records);
    const PromptStore::MergeOutcome merged = co_await merging;
    if (!self)
        co_return;
    const int changed = merged.changed;
    AnalyticsService::instance().capture(QStringLiteral("library_history_merged"), { { QStringLiteral("kind"), entry.copy.kind } });
    const QString keptBefore = merged.keptBeforeMerge ? QFileInfo(*merged.keptBeforeMerge).fileName() : QString();
    m_dependencies.notices->show(Texts::historyMergedNotice(changed, keptBefore, chinese()));
}

void LibraryHistory::showInFolder(int row)
{
    // A QCoro task starts at once and runs on after its handle is dropped, so discarding it does
    // not stop the flow.
    static_cast<void>(showInFolderFlow(row));
}

QCoro::Task<> LibraryHistory::showInFolderFlow(int row)
{
    const QPointer<LibraryHistory> self(this);
    const std::optional<Entry> entry = entryAt(row);
    if (!entry || !m_dependencies.openFolder)
        co_return;
    const QString folder = QFileInfo(entry->copy.filePath).path();
    QCoro::Task<bool> opening = m_dependencies.openFolder(folder);
    const bool opened = co_await opening;
    // The dialog is the fallback for a folder that did not open; on success the flow ends without
    // a word.
    if (!self || opened || !m_dependencies.dialogs)
        co_return;
    // No file manager here: the path, to paste into a terminal or another program.
    QCoro::Task<bool> asking = m_dependencies.dialogs->folderPath(folder);
    const bool copy = co_await asking;
    if (!self || !copy || !m_dependencies.clipboard)
        co_return;
    QCoro::Task<std::optional<QString>> copying = m_dependencies.clipboard->setText(folder);
    const std::optional<QString> failure = co_await copying;
    if (!self)
        co_return;
    // A value from setText() means failure, an empty optional success.
    m_dependencies.notices->show(Texts::get(failure ? TextId::CopyFailed : TextId::CopiedToClipboard, chinese()));
}

void LibraryHistory::lookInside(int row)
{
    const std::optional<Entry> entry = entryAt(row);
    if (!entry)
        return;
    // The callback asks for the language when it is called, so a failure is worded in the language
    // of that moment.
    m_copyTitles.read(entry->copy.filePath, [this](KeptCopyTitles::Failure failure) {
        return Texts::get(failure == KeptCopyTitles::Failure::TooLarge ? TextId::CopyTooLargeToRead : TextId::CopyCannotBeRead, chinese());
    });
}

void LibraryHistory::languageChanged()
{
    // An empty list has no last row to name. Without a list of roles the signal covers all of
    // them, and the counts are kept, only worded anew.
    if (!m_entries.empty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1));
}
}
