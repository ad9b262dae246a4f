// Another program (a sync client, an editor, version control) rewrites the prompt file while the store runs:
// the change is noticed, taken in or merged with the changes in memory, and nothing of either side is lost.
#include "filemode.h"
#include "storetesthelpers.h"

#include "store/promptfile.h"
#include "store/promptmerge.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <mutex>
#include <cstdio>
#include <QDateTime>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif
#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>

using namespace storetest;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace
{
// A record of one side for the merge table: "id.side.created[.updated]", times as hours of one day. Its title
// is "id.side", so the result shows which side each record came from.
Prompt sideRecord(const QString &shorthand)
{
    // At least three parts are needed, since parts[2] is read without a check. "a.f.1.5" gives id
    // "a", title "a.f", created at 01:00 and updated at 05:00; "a.f.1" leaves updatedAt unset,
    // which is not the same as an update at the creation time.
    const QStringList parts = shorthand.split(u'.');
    const Timestamp created = stamp(2024, 3, 1, parts[2].toInt(), 0, 0);
    const std::optional<Timestamp> updated = parts.size() > 3 ? std::optional<Timestamp>(stamp(2024, 3, 1, parts[3].toInt(), 0, 0)) : std::nullopt;
    return Prompt(parts[0], parts[0] + u'.' + parts[1], QStringLiteral("content"), {}, created, updated, false);
}

QList<Prompt> sideRecords(const QString &shorthands)
{
    // SkipEmptyParts turns an empty string into an empty library, which the "empty file" and
    // "empty memory" rows rely on. Without it the split would give one empty part, and sideRecord
    // would read past the end of its list.
    QList<Prompt> records;
    for (const QString &shorthand : shorthands.split(u' ', Qt::SkipEmptyParts))
        records.append(sideRecord(shorthand));
    return records;
}

// The creation time is 01:00 on both sides, so in a merge the updated hour decides: a record with
// hour 3 beats one with hour 2, and one with any later hour beats one without. The content follows
// from the title, so titles of equal length give documents of equal size.
Prompt record(const QString &id, const QString &title, std::optional<int> updatedHour = std::nullopt, const QStringList &tags = {})
{
    return Prompt(id, title, title + QStringLiteral(" content"), tags, stamp(2024, 3, 1, 1, 0, 0),
                  updatedHour ? std::optional<Timestamp>(stamp(2024, 3, 1, *updatedHour, 0, 0)) : std::nullopt, false);
}

// As sync clients do: the new file is written beside the old one and renamed over it.
bool replaceByRename(const QString &path, const QByteArray &bytes)
{
    const QString temporary = QFileInfo(path).path() + QStringLiteral("/.syncing-prompts.json.tmp");
    if (!writeBytes(temporary, bytes))
        return false;
#ifdef Q_OS_WIN
    // Windows' rename refuses an existing target; replacing it is a flag of MoveFileEx, as sync clients use it.
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(temporary).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), MOVEFILE_REPLACE_EXISTING);
#else
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
#endif
}

QStringList copiesOf(const QString &promptFile, const QString &kind)
{
    // Kept in the history folder beside the file.
    return QDir(QFileInfo(promptFile).path() + QStringLiteral("/history"))
        .entryList({QStringLiteral("prompts.") + kind + QStringLiteral("-*.json")}, QDir::Files, QDir::Name);
}

bool logHas(const StoreFixture &fixture, const QString &prefix)
{
    // Only the beginning is compared, because some entries go on with a reason or with counts that
    // a test does not want to pin down.
    const QStringList entries = fixture.logEntries();
    return std::any_of(entries.cbegin(), entries.cend(), [&](const QString &entry) { return entry.startsWith(prefix); });
}

// The document cut off in the middle of its second record: what a program still writing leaves.
QByteArray cutAfterFirstRecord(const QList<Prompt> &prompts)
{
    // Needs at least two records, and an encoding that separates them with "},{" and no spaces.
    // The 12 bytes kept are those three and nine more, so the cut falls inside the second record.
    // With a single record indexOf gives -1 and only 11 bytes would be left.
    const QByteArray full = promptdocument::encode(prompts);
    return full.left(full.indexOf("},{") + 12);
}

void setModified(const QString &path, qint64 modifiedNs)
{
#ifdef Q_OS_WIN
    // Windows keeps file times in 100 ns steps; Qt sets them to the millisecond.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(modifiedNs / 1'000'000, Qt::UTC), QFileDevice::FileModificationTime));
#else
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(modifiedNs / 1'000'000'000), long(modifiedNs % 1'000'000'000)}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
#endif
}

// The files whose buffers the store has asked the system to put on the disk, each as the number the file system
// knows it by (kept through a rename) and its size then.
struct Flush {
    quint64 id = 0;
    qint64 size = -1;
};
std::mutex flushesGuard;
QList<Flush> flushes;

void noteFlush(Flush flush)
{
    const std::lock_guard lock(flushesGuard);
    flushes.append(std::move(flush));
}

QList<Flush> flushesSoFar()
{
    const std::lock_guard lock(flushesGuard);
    return flushes;
}

quint64 fileId(const QString &path)
{
#ifdef Q_OS_WIN
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return known ? (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow : 0;
#else
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
#endif
}
}

#ifdef Q_OS_LINUX
// The store's calls end here rather than in the C library, which this one calls.
extern "C" int fdatasync(int file)
{
    struct stat status {};
    if (::fstat(file, &status) == 0)
        noteFlush({quint64(status.st_ino), qint64(status.st_size)});
    else
        noteFlush({});
    static const auto system = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return system(file);
}
#endif

#ifdef Q_OS_WIN
namespace
{
using FlushFunction = BOOL(WINAPI *)(HANDLE);
FlushFunction systemFlush = nullptr;

BOOL WINAPI countedFlush(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file, &information))
        noteFlush({(quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
                   (qint64(information.nFileSizeHigh) << 32) | information.nFileSizeLow});
    else
        noteFlush({});
    return systemFlush(file);
}

// Points this program's own imports of FlushFileBuffers, which the store's calls go through, at the counter; Qt's
// library keeps its own. False when the program imports none, as when the store flushes nothing itself.
bool countFlushes()
{
    static const bool counting = [] {
        // Through a function type of no parameters, as a cast between unrelated function types warns.
        systemFlush = reinterpret_cast<FlushFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "FlushFileBuffers")));
        auto *base = reinterpret_cast<BYTE *>(GetModuleHandleW(nullptr));
        const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + reinterpret_cast<const IMAGE_DOS_HEADER *>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY &imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        bool found = false;
        for (auto *library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress); library->Name != 0;
             ++library) {
            for (auto *entry = reinterpret_cast<IMAGE_THUNK_DATA *>(base + library->FirstThunk); entry->u1.Function != 0; ++entry) {
                if (entry->u1.Function != reinterpret_cast<ULONG_PTR>(systemFlush))
                    continue;
                DWORD protection = 0;
                VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, PAGE_READWRITE, &protection);
                entry->u1.Function = reinterpret_cast<ULONG_PTR>(&countedFlush);
                VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, protection, &protection);
                found = true;
            }
        }
        return found;
    }();
    return counting;
}
}
#endif

class TestExternalChanges : public QObject
{
    Q_OBJECT

private slots:
    void mergeByIdKeepsBothSides_data();
    void mergeByIdKeepsBothSides();
    void fileCheckComparesStatusThenContent();

    void fileReplacedByAnotherProgramIsReloaded();
    void changesOnBothSidesAreMerged();
    void saveFindsTheChangedFileBeforeWriting();
    void fileReplacedDuringTheWriteIsNotOverwritten();
    void theLastLookComesAfterTheBytesAreWritten();
    void theLastLookComesAfterTheFlush();
    void ownSavesAreNotTakenForChanges();
    void halfWrittenFileIsReadAgain();
    void fileThatStaysUnreadableIsKeptAsideAndNothingIsLost();
    void fileTooLargeForTheMemoryIsKeptAside_data();
    void fileTooLargeForTheMemoryIsKeptAside();
    void removedFileIsWrittenBack();
    void closingMergesAFileChangedMeanwhile();
    void editOfAPromptAnotherProgramChanged_data();
    void editOfAPromptAnotherProgramChanged();
};

// Titles in the expected column name the winning side, so a row checks the order of the result and
// the choice for each record at once.
void TestExternalChanges::mergeByIdKeepsBothSides_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("memory");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a record on one side only is kept") << u"a.f.1 b.f.1"_s << u"c.m.1"_s << QStringList{u"a.f"_s, u"b.f"_s, u"c.m"_s};
    QTest::newRow("the file's later updatedAt wins") << u"a.f.1.5"_s << u"a.m.1.4"_s << QStringList{u"a.f"_s};
    QTest::newRow("memory's later updatedAt wins") << u"a.f.1.4"_s << u"a.m.1.5"_s << QStringList{u"a.m"_s};
    // Neither record has an updatedAt, so createdAt stands in for it: hour 3 in the file beats
    // hour 2 in memory.
    QTest::newRow("createdAt without updatedAt, file later") << u"a.f.3"_s << u"a.m.2"_s << QStringList{u"a.f"_s};
    QTest::newRow("createdAt without updatedAt, memory later") << u"a.f.2"_s << u"a.m.3"_s << QStringList{u"a.m"_s};
    // Each side is judged by its own latest known time: the file's record was created at 6 and
    // never updated, memory's was updated at 5, so the file's wins.
    QTest::newRow("createdAt against the other's updatedAt") << u"a.f.6"_s << u"a.m.1.5"_s << QStringList{u"a.f"_s};
    // A tie must go one fixed way, or the result would depend on chance; a file whose records
    // carry the same times cannot displace what the user sees.
    QTest::newRow("equal times: memory wins") << u"a.f.1.2"_s << u"a.m.1.2"_s << QStringList{u"a.m"_s};
    // The file gives the order c, a, b. Records a and b have equal times, so memory's versions
    // fill those places; x and y exist in memory only and follow in memory's order.
    QTest::newRow("the file's order, then memory's own records in theirs")
        << u"c.f.1 a.f.1 b.f.1"_s << u"b.m.1 x.m.1 a.m.1 y.m.1"_s << QStringList{u"c.f"_s, u"a.m"_s, u"b.m"_s, u"x.m"_s, u"y.m"_s};
    // The first pair is 1 against 3, so memory wins; the second is 5 against 3, so the file wins.
    // Memory's third "a" has no partner and is appended, although its id already occurs twice.
    QTest::newRow("a repeated id is matched occurrence by occurrence")
        << u"a.f.1 a.f.5"_s << u"a.m.3 a.m.3 a.m.1"_s << QStringList{u"a.m"_s, u"a.f"_s, u"a.m"_s};
    QTest::newRow("empty file") << QString() << u"a.m.1"_s << QStringList{u"a.m"_s};
    QTest::newRow("empty memory") << u"a.f.1"_s << QString() << QStringList{u"a.f"_s};
}

void TestExternalChanges::mergeByIdKeepsBothSides()
{
    QFETCH(QString, file);
    QFETCH(QString, memory);
    QFETCH(QStringList, expected);
    // The file comes first and memory second. Swapping the arguments would reverse both the order
    // of the result and the winner of a tie.
    QCOMPARE(titlesOf(mergeLibraries(sideRecords(file), sideRecords(memory))), expected);
}

// One path goes through a chain of states, and each check gets the fingerprint of an earlier one.
// The steps build on each other, so their order matters.
void TestExternalChanges::fileCheckComparesStatusThenContent()
{
    QTemporaryDir home;
    const QString path = home.path() + QStringLiteral("/prompts.json");
    const Timestamp readingTime = stamp(2024, 3, 9, 0, 0, 0);
    const QByteArray first = promptdocument::encode({record(u"a"_s, u"Alpha"_s)});
    QVERIFY(writeBytes(path, first));
    // The fingerprint must come from a real read: it stands for the content seen then, and later
    // checks are measured against it.
    FileFingerprint known = promptfile::read(path, readingTime).fingerprint;
    QVERIFY(known.exists);
    QCOMPARE(known.size, first.size());

    // Just written: the time stamp cannot vouch for the content yet, so the content is compared.
    QVERIFY(known.statusAmbiguous());
    // The two results tell how the answer was reached: changed is false in both of the first
    // checks, but confirmed holds an existing fingerprint only when the content had to be
    // compared.
    promptfile::Check check = promptfile::check(path, known, readingTime);
    QVERIFY(!check.changed);
    QVERIFY(check.confirmed.exists);

    // Confirmed well after its modification: the status alone answers, nothing is read.
    FileFingerprint settled = known;
    // Ten seconds between modification and verification is enough to end the ambiguity, so an
    // equal status now counts as proof of equal content.
    settled.verifiedNs = known.modifiedNs + 10'000'000'000LL;
    check = promptfile::check(path, settled, readingTime);
    QVERIFY(!check.changed);
    QVERIFY(!check.confirmed.exists);

    // Touched, same content: not a change.
    setModified(path, known.modifiedNs + 5'000'000'000LL);
    // The time stamp is five seconds off the one in settled, so the status no longer matches and
    // the content is compared. It is equal, so a sync client that merely touches the file causes
    // no reload.
    check = promptfile::check(path, settled, readingTime);
    QVERIFY(!check.changed);
    QVERIFY(check.confirmed.exists);

    // Rewritten in place within the same time-stamp tick (same size, same time, same file): only the content
    // tells, and it does.
    const QByteArray second = promptdocument::encode({record(u"a"_s, u"Gamma"_s)});
    // Guards the setup: with different lengths the size alone would give the rewrite away, and the
    // case meant here would go untested.
    QCOMPARE(second.size(), first.size());
    QVERIFY(writeBytes(path, second));
    setModified(path, known.modifiedNs);
    // Compared with known, not settled: its time stamp is still ambiguous, which is what forces
    // the look at the content.
    check = promptfile::check(path, known, readingTime);
    QVERIFY(check.changed);
    QCOMPARE(check.read.status, promptfile::ReadResult::Status::Loaded);
    QCOMPARE(titlesOf(check.read.prompts), QStringList{u"Gamma"_s});
    const FileFingerprint current = check.read.fingerprint;

    // Removed, and created where there was none.
    QVERIFY(QFile::remove(path));
    // A missing file counts as a change when the fingerprint says there was one. The default
    // fingerprint below says there was none, so absence is then no change, and a file that appears
    // is.
    check = promptfile::check(path, current, readingTime);
    QVERIFY(check.changed);
    QCOMPARE(check.read.status, promptfile::ReadResult::Status::Missing);
    QVERIFY(!promptfile::check(path, FileFingerprint{}, readingTime).changed);
    QVERIFY(writeBytes(path, first));
    check = promptfile::check(path, FileFingerprint{}, readingTime);
    QVERIFY(check.changed);
    QCOMPARE(titlesOf(check.read.prompts), QStringList{u"Alpha"_s});
}

void TestExternalChanges::fileReplacedByAnotherProgramIsReloaded()
{
    StoreFixture fixture;
    QList<Prompt> library;
    // All 25 prompts carry the tag, so filtering by it still leaves enough for a third page.
    for (int i = 0; i < 25; ++i)
        library.append(record(QStringLiteral("p%1").arg(i), QStringLiteral("Prompt %1").arg(i), std::nullopt, {u"work"_s}));
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(library)));
    fixture.load();
    fixture.store->toggleTag(u"work"_s);
    fixture.store->setPage(3);
    QCOMPARE(fixture.store->currentPage(), 3);
    // Set up after the load, so the counts below cover only what happens from here on.
    QSignalSpy reloaded(fixture.store.get(), &PromptStore::reloadedFromFile);

    // Twice, by rename each time: the file watched is a new one after the first.
    const QList<Prompt> first = library.mid(0, 12) + QList<Prompt>{record(u"n"_s, u"From elsewhere"_s, 2, {u"home"_s})};
    QVERIFY(replaceByRename(fixture.promptFile(), promptdocument::encode(first)));
    QTRY_COMPARE(reloaded.size(), 1);
    // The new library replaces the old one whole: 12 of the 25 prompts and one new one make 13.
    // The new one is tagged "home", so the "work" filter shows 12 of them on two pages, and page 3
    // has to become page 2.
    QCOMPARE(fixture.store->prompts(), first);
    QCOMPARE(reloaded.first().first().toString(), fixture.promptFile());
    // The view state stays; the page comes back into range; the tags are the new library's.
    QCOMPARE(fixture.store->selectedTags(), QStringList{u"work"_s});
    QCOMPARE(fixture.store->totalPages(), 2);
    QCOMPARE(fixture.store->currentPage(), 2);
    QCOMPARE(fixture.store->allTags(), (QStringList{u"home"_s, u"work"_s}));
    QCOMPARE(fixture.store->filteredCount(), 12);
    QVERIFY(fixture.logEntries().contains(u"INFO: The prompt file was changed by another program; loaded 13 prompts from it"_s));

    const QList<Prompt> second = {record(u"z"_s, u"Only one"_s)};
    QVERIFY(replaceByRename(fixture.promptFile(), promptdocument::encode(second)));
    QTRY_COMPARE(reloaded.size(), 2);
    QCOMPARE(fixture.store->prompts(), second);
    QCOMPARE(fixture.store->currentPage(), 1);
    // The only prompt left has no tags while the "work" filter is still on, so the page is empty
    // although the library is not.
    QCOMPARE(fixture.store->pagePrompts(), QList<Prompt>{});

    // Nothing was pending here: the file is the other program's, untouched, and no merge copy was made.
    fixture.settle();
    QVERIFY(!fixture.store->hasUnsavedChanges());
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(second));
    QCOMPARE(fixture.saves->size(), 0);
    QCOMPARE(copiesOf(fixture.promptFile(), u"before-merge"_s), QStringList{});
}

void TestExternalChanges::changesOnBothSidesAreMerged()
{
    StoreFixture fixture;
    const QList<Prompt> loaded = {record(u"a"_s, u"a"_s), record(u"b"_s, u"b"_s), record(u"c"_s, u"c"_s), record(u"d"_s, u"d"_s)};
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(loaded)));
    // Older merge copies: the five newest stay.
    for (int i = 1; i <= 5; ++i)
        QVERIFY(writeBytes(QFileInfo(fixture.promptFile()).path() + QStringLiteral("/prompts.before-merge-2024-01-0%1T00-00-00.000.json").arg(i), "[]"));
    fixture.load();

    // Changes here that cannot be written yet.
    fixture.disk.fail(u"No space left on device"_s);
    fixture.store->updatePrompt(record(u"b"_s, u"b here"_s, 3));
    fixture.store->updatePrompt(record(u"c"_s, u"c here"_s, 3));
    fixture.store->addPrompt(record(u"n"_s, u"n here"_s));
    fixture.settle();
    QVERIFY(fixture.store->hasUnsavedChanges());
    fixture.disk.heal();

    QSignalSpy merged(fixture.store.get(), &PromptStore::mergedWithFile);
    QSignalSpy reloaded(fixture.store.get(), &PromptStore::reloadedFromFile);
    const QByteArray external = promptdocument::encode(
        {record(u"d"_s, u"d"_s), record(u"c"_s, u"c there"_s, 4), record(u"b"_s, u"b there"_s, 2), record(u"x"_s, u"x there"_s),
         record(u"a"_s, u"a"_s)});
    QVERIFY(writeBytes(fixture.promptFile(), external)); // in place, as an editor saves
    QTRY_COMPARE(merged.size(), 1);
    fixture.settle();

    // The later change of each record wins; the file's order, then the record only this side has.
    QCOMPARE(titlesOf(fixture.store->prompts()), (QStringList{u"d"_s, u"c there"_s, u"b here"_s, u"x there"_s, u"a"_s, u"n here"_s}));
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
    QVERIFY(!fixture.store->hasUnsavedChanges());
    QCOMPARE(reloaded.size(), 0);

    // The file as the other program left it is kept beside, private, and announced.
    const QString keptAs = merged.first().first().toString();
    QCOMPARE(QFileInfo(keptAs).path(), fixture.historyFolder());
    QVERIFY2(QFileInfo(keptAs).fileName().startsWith(u"prompts.before-merge-2024-03-09T14-05-31.123"_s), qPrintable(keptAs));
    QCOMPARE(readBytes(keptAs), external);
    if (filesHaveUnixModes)
        QCOMPARE(fileMode(keptAs), 0600);
    const QStringList copies = copiesOf(fixture.promptFile(), u"before-merge"_s);
    QCOMPARE(copies.size(), 5);
    QVERIFY(!copies.contains(u"prompts.before-merge-2024-01-01T00-00-00.000.json"_s));
    QVERIFY(copies.contains(QFileInfo(keptAs).fileName()));
    QVERIFY(fixture.logEntries().contains(u"INFO: The prompt file before the merge is kept as "_s + keptAs));
    QVERIFY(fixture.logEntries().contains(u"INFO: The prompt file was changed by another program while changes here were unsaved; its 5 "
                                          u"prompts and the 5 in memory are merged into 6"_s));
}

void TestExternalChanges::saveFindsTheChangedFileBeforeWriting()
{
    StoreFixture fixture;
    // The delay is set before recreate() and before the load, so that it holds for the store used
    // from here on.
    fixture.watchDelay = std::chrono::hours(1); // the watcher stays out of it
    fixture.recreate();
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode({record(u"a"_s, u"a"_s)})));
    fixture.load();

    const QByteArray external = promptdocument::encode({record(u"a"_s, u"a there"_s, 5), record(u"x"_s, u"x there"_s)});
    QVERIFY(replaceByRename(fixture.promptFile(), external));
    QSignalSpy merged(fixture.store.get(), &PromptStore::mergedWithFile);
    // Adding a prompt starts the delayed save, and that save has to notice that the file is no
    // longer the one loaded. Written blindly, "x there" would be lost.
    fixture.store->addPrompt(record(u"n"_s, u"n here"_s));
    QTRY_COMPARE(merged.size(), 1);
    fixture.settle();

    QCOMPARE(titlesOf(fixture.store->prompts()), (QStringList{u"a there"_s, u"x there"_s, u"n here"_s}));
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
    // The copy holds the other program's bytes exactly, not a newly encoded version of its
    // prompts.
    QCOMPARE(readBytes(merged.first().first().toString()), external);
}

void TestExternalChanges::fileReplacedDuringTheWriteIsNotOverwritten()
{
    StoreFixture fixture;
    fixture.watchDelay = std::chrono::hours(1);
    fixture.recreate();
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode({record(u"a"_s, u"a"_s)})));
    fixture.load();

    // After the save has looked at the file, while its own write is under way.
    const QByteArray external = promptdocument::encode({record(u"a"_s, u"a there"_s, 5), record(u"x"_s, u"x there"_s)});
    // It interferes once only, so the save that follows the merge gets through. The QVERIFY inside
    // returns from the lambda, not from the test; if the rename failed, the wait for the merge
    // below would fail as well.
    fixture.disk.interfereOnce([&] { QVERIFY(replaceByRename(fixture.promptFile(), external)); });
    QSignalSpy merged(fixture.store.get(), &PromptStore::mergedWithFile);
    QSignalSpy failed(fixture.store.get(), &PromptStore::savingFailed);
    fixture.store->addPrompt(record(u"n"_s, u"n here"_s));
    QTRY_COMPARE(merged.size(), 1);
    fixture.settle();

    QCOMPARE(titlesOf(fixture.store->prompts()), (QStringList{u"a there"_s, u"x there"_s, u"n here"_s}));
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
    QCOMPARE(readBytes(merged.first().first().toString()), external);
    // A file that changes under a write is a case for merging, not an error to show the user.
    QCOMPARE(failed.size(), 0);
}

void TestExternalChanges::theLastLookComesAfterTheBytesAreWritten()
{
    // Writing out and syncing a large file takes a while; a file another program puts in place meanwhile must
    // be seen by the last look, so that look comes once the new file's bytes are all on it: only the rename
    // follows.
#ifndef Q_OS_LINUX
    QSKIP("finds the temporary file among the process's open files");
#endif
    QTemporaryDir home;
    const QString path = home.path() + QStringLiteral("/prompts.json");
    const QByteArray content = promptdocument::encode({record(u"a"_s, u"a"_s)});
    qint64 writtenAtTheLook = -1;
    const std::optional<QString> error = promptfile::writeAtomically(path, content, [&] {
        // The temporary file may have no name yet (O_TMPFILE): it is found among the open files.
        for (const QFileInfo &open : QDir(u"/proc/self/fd"_s).entryInfoList(QDir::System | QDir::Files)) {
            if (open.symLinkTarget().startsWith(home.path() + u'/') && open.symLinkTarget() != path)
                writtenAtTheLook = open.size();
        }
        return true;
    });
    QVERIFY(!error);
    QCOMPARE(writtenAtTheLook, content.size());
    QCOMPARE(readBytes(path), content);
}

void TestExternalChanges::theLastLookComesAfterTheFlush()
{
    // Flushing a large file's buffers to the disk takes tens of milliseconds: done in the commit, after the last
    // look, it would leave time for another program to put its file in place, and the rename would replace that
    // file unseen.
#if defined(Q_OS_WIN)
    QVERIFY2(countFlushes(), "the store never flushes a file itself");
#elif !defined(Q_OS_LINUX)
    QSKIP("counts the store's calls of fdatasync or FlushFileBuffers");
#endif
    QTemporaryDir home;
    const QString path = home.path() + QStringLiteral("/prompts.json");
    const QByteArray content = promptdocument::encode({record(u"a"_s, u"a"_s)});
    const qsizetype before = flushesSoFar().size();
    QList<Flush> flushedAtTheLook;
    const std::optional<QString> error = promptfile::writeAtomically(path, content, [&] {
        flushedAtTheLook = flushesSoFar().mid(before);
        return true;
    });
    QVERIFY(!error);
    // The file the rename put in place, whole: another file flushed, or this one before its last bytes, would
    // leave the rename waiting for the disk after the look.
    QCOMPARE(flushedAtTheLook.size(), 1);
    QCOMPARE(flushedAtTheLook.first().id, fileId(path));
    QCOMPARE(flushedAtTheLook.first().size, qint64(content.size()));
    QCOMPARE(readBytes(path), content);
}

void TestExternalChanges::ownSavesAreNotTakenForChanges()
{
    StoreFixture fixture;
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode({record(u"a"_s, u"a"_s)})));
    fixture.load();
    QSignalSpy reloaded(fixture.store.get(), &PromptStore::reloadedFromFile);
    QSignalSpy merged(fixture.store.get(), &PromptStore::mergedWithFile);
    QSignalSpy rewritten(fixture.store.get(), &PromptStore::removedFileRewritten);

    // Each round gives the store two changes with their delayed saves and one explicit save whose
    // task is dropped, so saves pile up without being awaited.
    for (int i = 0; i < 5; ++i) {
        fixture.store->addPrompt(record(QStringLiteral("n%1").arg(i), QStringLiteral("n%1").arg(i)));
        fixture.store->toggleFavorite(u"a"_s);
        static_cast<void>(fixture.store->save());
    }
    fixture.settle();
    // Proving that nothing happens needs a wait: six watch delays leave time for a check that
    // would mistake the store's own write for a foreign one.
    QTest::qWait(int(fixture.watchDelay.count()) * 6); // any check the writes started has run
    QCOMPARE(reloaded.size() + merged.size() + rewritten.size(), 0);
    QVERIFY(!logHas(fixture, u"INFO: The prompt file was changed by another program"_s));
    QCOMPARE(copiesOf(fixture.promptFile(), u"before-merge"_s), QStringList{});

    // After all those writes the store still knows its file: a change by someone else still shows.
    const QList<Prompt> external = {record(u"z"_s, u"z there"_s)};
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(external)));
    // Nothing is unsaved by now, so the foreign file is taken as it is: a and the five added
    // prompts give way to z.
    QTRY_COMPARE(reloaded.size(), 1);
    QCOMPARE(fixture.store->prompts(), external);
}

void TestExternalChanges::halfWrittenFileIsReadAgain()
{
    StoreFixture fixture;
    // A second between attempts leaves the test time to put the complete file in place before the
    // store gives up on the cut one and keeps it aside.
    fixture.unreadableRetryDelay = 1s;
    fixture.recreate();
    const QList<Prompt> local = {record(u"a"_s, u"a"_s), record(u"b"_s, u"b"_s)};
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(local)));
    fixture.load();
    QSignalSpy reloaded(fixture.store.get(), &PromptStore::reloadedFromFile);

    const QList<Prompt> external = {record(u"a"_s, u"a there"_s, 5), record(u"x"_s, u"x there"_s), record(u"y"_s, u"y there"_s)};
    const QByteArray partial = cutAfterFirstRecord(external);
    QVERIFY(replaceByRename(fixture.promptFile(), partial));
    // The prefix stops at the bracket because the reason that follows comes from the decoder.
    QTRY_VERIFY(logHas(fixture, u"INFO: The prompt file was changed by another program but cannot be read yet ("_s));
    // Nothing is taken in or written while it cannot be read.
    QCOMPARE(fixture.store->prompts(), local);
    QCOMPARE(readBytes(fixture.promptFile()), partial);

    QVERIFY(replaceByRename(fixture.promptFile(), promptdocument::encode(external)));
    QTRY_COMPARE(reloaded.size(), 1);
    // The change is a plain reload, so b, which the complete file no longer has, is gone here too.
    // The short unreadable phase must not turn it into a merge.
    QCOMPARE(fixture.store->prompts(), external);
    QCOMPARE(copiesOf(fixture.promptFile(), u"unreadable"_s), QStringList{});
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(external));
}

void TestExternalChanges::fileTooLargeForTheMemoryIsKeptAside_data()
{
    QTest::addColumn<bool>("atStart"); // the file is too large when the library is loaded, else it becomes so later
    QTest::newRow("at start") << true;
    QTest::newRow("while running") << false;
}

void TestExternalChanges::fileTooLargeForTheMemoryIsKeptAside()
{
#ifndef Q_OS_LINUX
    QSKIP("the memory a process may take is limited here through Linux's /proc");
#elif defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer ends the program where the allocation fails, rather than letting it throw");
#else
    QFETCH(bool, atStart);
    StoreFixture fixture;
    const QList<Prompt> library { record(u"a"_s, u"a"_s) };
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(library)));
    if (!atStart)
        fixture.load();
    // The process may take 4 GiB more than it has now; the file, sparse, says it holds 16 GiB.
    QFile statm(u"/proc/self/statm"_s);
    QVERIFY(statm.open(QIODevice::ReadOnly));
    const qint64 taken = statm.readAll().split(' ').constFirst().toLongLong() * ::sysconf(_SC_PAGESIZE);
    rlimit before {};
    QVERIFY(::getrlimit(RLIMIT_AS, &before) == 0);
    rlimit limited = before;
    limited.rlim_cur = rlim_t(taken + (qint64(4) << 30));
    QVERIFY(::setrlimit(RLIMIT_AS, &limited) == 0);
    const auto unlimit = qScopeGuard([&before] { ::setrlimit(RLIMIT_AS, &before); });
    {
        QFile huge(fixture.promptFile());
        QVERIFY(huge.open(QIODevice::ReadWrite));
        QVERIFY(huge.resize(qint64(16) << 30));
    }
    if (atStart) {
        // The load ends, with nothing loaded; the file is kept aside before the first save replaces it.
        QCoro::Task<> loading = fixture.store->load();
        QTRY_VERIFY(fixture.store->isLoaded());
        QCOMPARE(fixture.store->prompts(), QList<Prompt> {});
        fixture.store->addPrompt(record(u"n"_s, u"new here"_s));
    }
    // Kept aside whole, and the library in memory written in its place.
    QStringList aside;
    QTRY_COMPARE((aside = QDir(fixture.historyFolder()).entryList({ u"prompts.unreadable-*.json"_s }, QDir::Files)).size(), 1);
    QCOMPARE(QFileInfo(fixture.historyFolder() + u'/' + aside[0]).size(), qint64(16) << 30);
    QTRY_COMPARE(promptfile::read(fixture.promptFile(), fixture.now).prompts, fixture.store->prompts());
    // Later changes of the file are still taken in.
    QVERIFY(replaceByRename(fixture.promptFile(), promptdocument::encode({ record(u"b"_s, u"b there"_s) })));
    QTRY_COMPARE(titlesOf(fixture.store->prompts()), QStringList { u"b there"_s });
#endif
}

void TestExternalChanges::fileThatStaysUnreadableIsKeptAsideAndNothingIsLost()
{
    StoreFixture fixture;
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode({record(u"a"_s, u"a"_s), record(u"b"_s, u"b"_s)})));
    fixture.load();
    fixture.store->addPrompt(record(u"n"_s, u"n here"_s));
    fixture.settle();
    QSignalSpy replaced(fixture.store.get(), &PromptStore::unreadableFileReplaced);

    // Its first record can be read (and is newer than this side's), the next one not, and it stays so.
    const QByteArray partial = promptdocument::encode({record(u"a"_s, u"a there"_s, 5)}).chopped(1) + R"(,{"title":"no id"}])";
    QVERIFY(replaceByRename(fixture.promptFile(), partial));
    QTRY_COMPARE_WITH_TIMEOUT(replaced.size(), 1, 10000);
    fixture.settle();

    QCOMPARE(titlesOf(fixture.store->prompts()), (QStringList{u"a there"_s, u"b"_s, u"n here"_s}));
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
    const QString keptAs = replaced.first().first().toString();
    QCOMPARE(copiesOf(fixture.promptFile(), u"unreadable"_s), QStringList{QFileInfo(keptAs).fileName()});
    QCOMPARE(readBytes(keptAs), partial);
    if (filesHaveUnixModes)
        QCOMPARE(fileMode(keptAs), 0600);
    QVERIFY(fixture.logEntries().contains(u"WARNING: The prompt file could not be read completely, so it was kept as %1; the prompts in "
                                          u"memory are saved to %2"_s.arg(keptAs, fixture.promptFile())));
}

void TestExternalChanges::removedFileIsWrittenBack()
{
    StoreFixture fixture;
    const QList<Prompt> library = {record(u"a"_s, u"a"_s), record(u"b"_s, u"b"_s)};
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(library)));
    fixture.load();
    QSignalSpy rewritten(fixture.store.get(), &PromptStore::removedFileRewritten);

    // Nothing is unsaved at this point, so the removal alone has to trigger the write. It is not
    // taken for an emptied library, which would lose both prompts.
    QVERIFY(QFile::remove(fixture.promptFile()));
    QTRY_COMPARE(rewritten.size(), 1);
    fixture.settle();
    QCOMPARE(fixture.store->prompts(), library);
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(library));
    QVERIFY(fixture.logEntries().contains(
        u"INFO: The prompt file was removed by another program; the library in memory is written to it again"_s));
}

void TestExternalChanges::closingMergesAFileChangedMeanwhile()
{
    StoreFixture fixture;
    fixture.watchDelay = std::chrono::hours(1); // the window closes before anything looks
    fixture.recreate();
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode({record(u"a"_s, u"a"_s), record(u"b"_s, u"b"_s)})));
    fixture.load();
    fixture.disk.fail(u"Read-only file system"_s);
    fixture.store->updatePrompt(record(u"b"_s, u"b here"_s, 3));
    fixture.store->addPrompt(record(u"n"_s, u"n here"_s));
    fixture.settle();
    fixture.disk.heal();

    const QByteArray external = promptdocument::encode({record(u"b"_s, u"b there"_s, 2), record(u"x"_s, u"x there"_s), record(u"a"_s, u"a"_s)});
    QVERIFY(replaceByRename(fixture.promptFile(), external));
    fixture.saves.reset();
    fixture.changes.reset();
    fixture.store.reset();

    const promptdocument::Decoded saved =
        promptdocument::decode(JsonText(QByteArrayView(readBytes(fixture.promptFile()))), fixture.now, promptdocument::Mode::AllOrNothing);
    QVERIFY(!saved.error);
    QCOMPARE(titlesOf(saved.prompts), (QStringList{u"b here"_s, u"x there"_s, u"a"_s, u"n here"_s}));
    const QStringList copies = copiesOf(fixture.promptFile(), u"before-merge"_s);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readBytes(fixture.historyFolder() + u'/' + copies.first()), external);
}

void TestExternalChanges::editOfAPromptAnotherProgramChanged_data()
{
    QTest::addColumn<QString>("theirs"); // the other program's file, as titles of records a, b, c
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("changed: the edit replaces their version, kept in a copy")
        << u"a b-there c"_s << int(PromptStore::EditOutcome::ReplacedChange) << QStringList{u"a"_s, u"b edited"_s, u"c"_s};
    QTest::newRow("removed: the edit is added back")
        << u"a c"_s << int(PromptStore::EditOutcome::AddedBack) << QStringList{u"a"_s, u"c"_s, u"b edited"_s};
    QTest::newRow("another record changed: a plain edit") << u"a-there b c"_s << int(PromptStore::EditOutcome::Updated)
                                                          << QStringList{u"a-there"_s, u"b edited"_s, u"c"_s};
}

void TestExternalChanges::editOfAPromptAnotherProgramChanged()
{
    QFETCH(QString, theirs);
    QFETCH(int, outcome);
    QFETCH(QStringList, titles);
    StoreFixture fixture;
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode({record(u"a"_s, u"a"_s), record(u"b"_s, u"b"_s), record(u"c"_s, u"c"_s)})));
    fixture.load();
    // The editor opens on b; meanwhile another program rewrites the file, and the store takes it in.
    const Prompt shown = fixture.store->prompts().at(1);
    QList<Prompt> external;
    for (QString title : theirs.split(u' ')) {
        const QString id = title.left(1);
        external.append(title.size() > 1 ? record(id, title.replace(u'-', u' '), 5) : record(id, title));
    }
    const QByteArray externalBytes = promptdocument::encode(external);
    QSignalSpy reloaded(fixture.store.get(), &PromptStore::reloadedFromFile);
    QSignalSpy replaced(fixture.store.get(), &PromptStore::editReplacedChange);
    QSignalSpy merged(fixture.store.get(), &PromptStore::mergedWithFile);
    QVERIFY(replaceByRename(fixture.promptFile(), externalBytes));
    QTRY_COMPARE(reloaded.size(), 1);

    const Prompt edited = shown.copyWith({.title = u"b edited"_s, .updatedAt = fixture.now});
    QCOMPARE(int(fixture.store->applyEdit(shown, edited)), outcome);
    fixture.settle();
    for (QString &title : titles)
        title.replace(u'-', u' ');
    QCOMPARE(titlesOf(fixture.store->prompts()), titles);
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
    QCOMPARE(merged.size(), 0);
    if (outcome == int(PromptStore::EditOutcome::ReplacedChange)) {
        // Both versions are kept: the edit in the library, theirs in the copy the notice names.
        QCOMPARE(replaced.size(), 1);
        const QString keptAs = replaced.first().first().toString();
        QCOMPARE(readBytes(keptAs), externalBytes);
        QCOMPARE(copiesOf(fixture.promptFile(), u"before-merge"_s), QStringList{QFileInfo(keptAs).fileName()});
    } else {
        QCOMPARE(replaced.size(), 0);
        QCOMPARE(copiesOf(fixture.promptFile(), u"before-merge"_s), QStringList{});
    }
}

// The store's timers and file watching need an event loop but no window, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestExternalChanges)
#include "tst_externalchanges.moc"
