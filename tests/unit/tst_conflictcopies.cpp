// Two machines share the library through a sync client and both change it while apart: the client keeps one
// file as prompts.json and sets the other beside it as a conflict copy, whose records must join the library.
#include "storetesthelpers.h"

#include "store/conflictcopies.h"
#include "store/promptdocument.h"
#include "store/promptfile.h"

#include "filemode.h"

#include <QDir>

#include <new>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace storetest;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace
{
Prompt record(const QString &id, const QString &title, std::optional<int> updatedHour = std::nullopt)
{
    return Prompt(id, title, title + u" content"_s, {}, stamp(2024, 3, 1, 1, 0, 0),
        updatedHour ? std::optional<Timestamp>(stamp(2024, 3, 1, *updatedHour, 0, 0)) : std::nullopt, false);
}
}

class TestConflictCopies : public QObject
{
    Q_OBJECT

private slots:
    void recognisedNames_data();
    void recognisedNames();
    void twoMachinesEditedApart_data();
    void twoMachinesEditedApart();
    void copyArrivingWhileASaveRuns();
    void unreadableCopyStaysAndIsToldOnce();
    void aRecordOfTheSameMomentStaysTheLibrarys();
    void theLibrarysReplacedRecordsAreKept_data();
    void theLibrarysReplacedRecordsAreKept();
    void aCopyMergedOnAFullDiskIsToldOnceSaved();
    void manyCopiesAtOnceKeepEveryReplacedEdit();
    void aCopyThatCannotBeTakenInHoldsUpNoOther_data();
    void aCopyThatCannotBeTakenInHoldsUpNoOther();
    void copiesThatCannotBeALibraryAreNotRead_data();
    void copiesThatCannotBeALibraryAreNotRead();
};

void TestConflictCopies::recognisedNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("syncClient"); // empty: not a conflict copy
    QTest::addColumn<QString>("device");
    QTest::newRow("Syncthing") << u"prompts.sync-conflict-20240309-140531-ABCDEFG.json"_s << u"syncthing"_s << u"ABCDEFG"_s;
    QTest::newRow("Nextcloud") << u"prompts (conflicted copy 2024-03-09 140531).json"_s << u"nextcloud"_s << QString();
    QTest::newRow("Nextcloud, with a user") << u"prompts (conflicted copy alice 2024-03-09 140531).json"_s << u"nextcloud"_s << u"alice"_s;
    QTest::newRow("ownCloud") << u"prompts_conflict-20240309-140531.json"_s << u"owncloud"_s << QString();
    QTest::newRow("Dropbox") << u"prompts (Alice's conflicted copy 2024-03-09).json"_s << u"dropbox"_s << u"Alice"_s;
    QTest::newRow("Dropbox, second of a day, typographic apostrophe")
        << u"prompts (李雷’s conflicted copy 2024-03-09 (1)).json"_s << u"dropbox"_s << u"李雷"_s;
    // Near misses.
    QTest::newRow("the file itself") << u"prompts.json"_s << QString() << QString();
    QTest::newRow("a backup") << u"prompts.json.bak"_s << QString() << QString();
    QTest::newRow("a kept copy") << u"prompts.before-merge-2024-03-09T13-05-31.123Z.json"_s << QString() << QString();
    QTest::newRow("another file's copy") << u"usage.sync-conflict-20240309-140531-ABCDEFG.json"_s << QString() << QString();
    QTest::newRow("another app's file") << u"notes (conflicted copy 2024-03-09 140531).json"_s << QString() << QString();
    QTest::newRow("a longer base name") << u"prompts-old.sync-conflict-20240309-140531-ABCDEFG.json"_s << QString() << QString();
    QTest::newRow("Syncthing's temporary file") << u"~syncthing~prompts.json.tmp"_s << QString() << QString();
    QTest::newRow("a copy still being written") << u"prompts.sync-conflict-20240309-140531-ABCDEFG.json.tmp"_s << QString() << QString();
    QTest::newRow("no time") << u"prompts.sync-conflict-20240309-ABCDEFG.json"_s << QString() << QString();
    QTest::newRow("no date") << u"prompts (conflicted copy).json"_s << QString() << QString();
    QTest::newRow("another suffix") << u"prompts_conflict-20240309-140531.txt"_s << QString() << QString();
}

void TestConflictCopies::recognisedNames()
{
    QFETCH(QString, fileName);
    QFETCH(QString, syncClient);
    QFETCH(QString, device);
    const std::optional<promptfile::ConflictCopy> copy = promptfile::recogniseConflictCopy(u"/data/lumarquill/prompts.json"_s, fileName);
    QCOMPARE(copy.has_value(), !syncClient.isEmpty());
    if (copy) {
        QCOMPARE(copy->syncClient, syncClient);
        QCOMPARE(copy->device, device);
    }
}

void TestConflictCopies::twoMachinesEditedApart_data()
{
    QTest::addColumn<QString>("conflictName");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("whileRunning");
    QTest::newRow("Syncthing, while running") << u"prompts.sync-conflict-20240309-140531-LAPTOP7.json"_s << u"LAPTOP7"_s << true;
    QTest::newRow("Nextcloud, at start") << u"prompts (conflicted copy 2024-03-09 140531).json"_s
                                         << u"prompts (conflicted copy 2024-03-09 140531).json"_s << false;
    QTest::newRow("ownCloud, while running") << u"prompts_conflict-20240309-140531.json"_s << u"prompts_conflict-20240309-140531.json"_s
                                             << true;
    QTest::newRow("Dropbox, at start") << u"prompts (Alice's conflicted copy 2024-03-09).json"_s << u"Alice"_s << false;
}

void TestConflictCopies::twoMachinesEditedApart()
{
    QFETCH(QString, conflictName);
    QFETCH(QString, from);
    QFETCH(bool, whileRunning);
    // Both machines began with a, b, c. This one changed a and added d; the other changed b, removed c and
    // added e. The sync client kept this machine's file and set the other's aside.
    const QList<Prompt> here { record(u"a"_s, u"a here"_s, 5), record(u"b"_s, u"b"_s), record(u"c"_s, u"c"_s),
        record(u"d"_s, u"d here"_s) };
    const QList<Prompt> there { record(u"a"_s, u"a"_s), record(u"b"_s, u"b there"_s, 6), record(u"e"_s, u"e there"_s) };
    StoreFixture fixture;
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(here)));
    const QString folder = QFileInfo(fixture.promptFile()).path();
    const QString conflict = folder + u'/' + conflictName;
    const QByteArray theirBytes = promptdocument::encode(there);
    if (!whileRunning)
        QVERIFY(writeBytes(conflict, theirBytes));
    QSignalSpy merged(fixture.store.get(), &PromptStore::conflictCopyMerged);
    fixture.load();
    if (whileRunning) {
        QCOMPARE(fixture.store->prompts(), here);
        QVERIFY(writeBytes(conflict, theirBytes));
    }

    QTRY_COMPARE(merged.size(), 1);
    const QList<Prompt> expected { here[0], there[1], here[2], here[3], there[2] };
    QCOMPARE(fixture.store->prompts(), expected);
    QCOMPARE(promptfile::read(fixture.promptFile(), fixture.now).prompts, expected);
    // The copy is out of the sync client's way, kept whole among the kept copies, and the notice says whose.
    QVERIFY(!QFileInfo::exists(conflict));
    const QString keptAs = merged[0][4].toString();
    QCOMPARE(readBytes(keptAs), theirBytes);
    QVERIFY(QFileInfo(keptAs).fileName().startsWith(u"prompts.conflict-"_s));
    QCOMPARE(merged[0][2].toString(), from);
    QCOMPARE(merged[0][3].toInt(), 2); // b changed, e added
    // Nothing more happens at the next look at the folder.
    fixture.settle();
    QCOMPARE(merged.size(), 1);
}

void TestConflictCopies::copyArrivingWhileASaveRuns()
{
    StoreFixture fixture;
    fixture.load();
    fixture.store->addPrompt(record(u"a"_s, u"a here"_s));
    fixture.settle();
    const QString conflict = QFileInfo(fixture.promptFile()).path() + u"/prompts.sync-conflict-20240309-140531-LAPTOP7.json"_s;
    QSignalSpy merged(fixture.store.get(), &PromptStore::conflictCopyMerged);
    // The copy lands while the store writes its next change.
    fixture.disk.interfereOnce([conflict] { QVERIFY(writeBytes(conflict, promptdocument::encode({ record(u"e"_s, u"e there"_s) }))); });
    fixture.store->addPrompt(record(u"d"_s, u"d here"_s));
    QTRY_COMPARE(merged.size(), 1);
    fixture.settle();
    const QStringList titles { u"a here"_s, u"d here"_s, u"e there"_s };
    QCOMPARE(titlesOf(fixture.store->prompts()), titles);
    QCOMPARE(titlesOf(promptfile::read(fixture.promptFile(), fixture.now).prompts), titles);
    QVERIFY(!QFileInfo::exists(conflict));
}

void TestConflictCopies::unreadableCopyStaysAndIsToldOnce()
{
    StoreFixture fixture;
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode({ record(u"a"_s, u"a"_s) })));
    const QString folder = QFileInfo(fixture.promptFile()).path();
    const QString conflict = folder + u"/prompts_conflict-20240309-140531.json"_s;
    QVERIFY(writeBytes(conflict, "[{\"id\": "));
    QSignalSpy unreadable(fixture.store.get(), &PromptStore::conflictCopyUnreadable);
    QSignalSpy merged(fixture.store.get(), &PromptStore::conflictCopyMerged);
    fixture.load();
    QTRY_COMPARE(unreadable.size(), 1);
    QCOMPARE(unreadable[0][0].toString(), conflict);
    // Another change of the folder looks again, but says nothing more.
    fixture.store->addPrompt(record(u"b"_s, u"b"_s));
    fixture.settle();
    QCOMPARE(unreadable.size(), 1);
    QCOMPARE(merged.size(), 0);
    QCOMPARE(readBytes(conflict), QByteArray("[{\"id\": "));
    QCOMPARE(titlesOf(fixture.store->prompts()), (QStringList { u"a"_s, u"b"_s }));
}

void TestConflictCopies::aRecordOfTheSameMomentStaysTheLibrarys()
{
    // A favourite mark changes no time: set here, and not in the copy, it stays set; the copy's own record joins.
    StoreFixture fixture;
    const Prompt marked = record(u"a"_s, u"a"_s, 4).copyWith({ .favorite = true });
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode({ marked })));
    const QString conflict = QFileInfo(fixture.promptFile()).path() + u"/prompts (conflicted copy 2024-03-09 140531).json"_s;
    QVERIFY(writeBytes(conflict, promptdocument::encode({ record(u"a"_s, u"a"_s, 4), record(u"z"_s, u"z there"_s) })));
    QSignalSpy merged(fixture.store.get(), &PromptStore::conflictCopyMerged);
    fixture.load();
    QTRY_COMPARE(merged.size(), 1);
    QCOMPARE(fixture.store->prompts(), (QList<Prompt> { marked, record(u"z"_s, u"z there"_s) }));
    QCOMPARE(merged[0][3].toInt(), 1);
}

void TestConflictCopies::theLibrarysReplacedRecordsAreKept_data()
{
    QTest::addColumn<QList<Prompt>>("library");
    QTest::addColumn<QList<Prompt>>("copy");
    QTest::addColumn<bool>("unsavedFavourite"); // a is marked a favourite here just before the copy lands
    QTest::addColumn<bool>("kept"); // the library before the merge is kept

    // The copy's a is later by its stamp; without a zone in the stamps, the edit made here may well be the later one.
    QTest::newRow("the copy's later record replaces this library's edit")
        << QList<Prompt> { record(u"a"_s, u"a here"_s, 5), record(u"b"_s, u"b"_s) } << QList<Prompt> { record(u"a"_s, u"a there"_s, 6) }
        << false << true;
    QTest::newRow("an edit not saved yet is replaced")
        << QList<Prompt> { record(u"a"_s, u"a here"_s, 5) } << QList<Prompt> { record(u"a"_s, u"a there"_s, 6) } << true << true;
    QTest::newRow("only records this library lacks: nothing is replaced")
        << QList<Prompt> { record(u"a"_s, u"a here"_s, 5) }
        << QList<Prompt> { record(u"a"_s, u"a here"_s, 5), record(u"e"_s, u"e there"_s) } << false << false;
    QTest::newRow("this library's record is the later: it stays")
        << QList<Prompt> { record(u"a"_s, u"a here"_s, 7) }
        << QList<Prompt> { record(u"a"_s, u"a there"_s, 6), record(u"e"_s, u"e there"_s) } << false << false;
}

void TestConflictCopies::theLibrarysReplacedRecordsAreKept()
{
    QFETCH(QList<Prompt>, library);
    QFETCH(QList<Prompt>, copy);
    QFETCH(bool, unsavedFavourite);
    QFETCH(bool, kept);
    // Saves wait for an hour: an edit here stays unsaved until the merge's own save.
    StoreFixture fixture(std::chrono::hours(1));
    fixture.saveDelay = 20ms; // what settling waits for
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(library)));
    QSignalSpy merged(fixture.store.get(), &PromptStore::conflictCopyMerged);
    fixture.load();
    if (unsavedFavourite)
        fixture.store->toggleFavorite(u"a"_s);
    const QList<Prompt> before = fixture.store->prompts();
    const QString conflict = QFileInfo(fixture.promptFile()).path() + u"/prompts.sync-conflict-20240309-140531-LAPTOP7.json"_s;
    QVERIFY(writeBytes(conflict, promptdocument::encode(copy)));

    QTRY_COMPARE(merged.size(), 1);
    const QString keptBefore = merged[0][5].toString();
    const QStringList copies = QDir(fixture.historyFolder()).entryList({ u"prompts.before-merge-*.json"_s }, QDir::Files);
    if (!kept) {
        QCOMPARE(keptBefore, QString());
        QCOMPARE(copies, QStringList());
        return;
    }
    // The whole library as it was, unsaved edit and all, in the history; the notice names it.
    QCOMPARE(copies, QStringList { u"prompts.before-merge-2024-03-09T14-05-31.123456Z.json"_s });
    QCOMPARE(keptBefore, fixture.historyFolder() + u'/' + copies[0]);
    QCOMPARE(promptfile::read(keptBefore, fixture.now).prompts, before);
    if (filesHaveUnixModes)
        QCOMPARE(fileMode(keptBefore), 0600);
    QCOMPARE(fixture.store->prompts()[0], copy[0]);
    QCOMPARE(promptfile::read(fixture.promptFile(), fixture.now).prompts, fixture.store->prompts());
}

void TestConflictCopies::aCopyMergedOnAFullDiskIsToldOnceSaved()
{
    // The disk is full: the library before the merge cannot be kept, so the file keeps this library's edit, and
    // the copy stays beside it however often the folder is looked at, until both are on the disk.
    StoreFixture fixture;
    fixture.retryDelay = 100ms;
    fixture.recreate();
    const QList<Prompt> library { record(u"a"_s, u"a here"_s, 5) };
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(library)));
    QSignalSpy merged(fixture.store.get(), &PromptStore::conflictCopyMerged);
    fixture.load();
    fixture.disk.fail(u"No space left on device"_s);
    const QString folder = QFileInfo(fixture.promptFile()).path();
    const QString conflict = folder + u"/prompts.sync-conflict-20240309-140531-LAPTOP7.json"_s;
    QVERIFY(writeBytes(conflict, promptdocument::encode({ record(u"a"_s, u"a there"_s, 6) })));
    QTRY_VERIFY(fixture.disk.refusedWrites() >= 2);
    QVERIFY(writeBytes(folder + u"/notes.txt"_s, "another look at the folder"));
    QTRY_VERIFY(fixture.disk.refusedWrites() >= 4);
    QCOMPARE(merged.size(), 0);
    QVERIFY(QFileInfo::exists(conflict));
    QCOMPARE(promptfile::read(fixture.promptFile(), fixture.now).prompts, library);

    fixture.disk.heal();
    QTRY_COMPARE(merged.size(), 1);
    const QString keptBefore = merged[0][5].toString();
    QVERIFY2(!keptBefore.isEmpty(), "the notice names the library kept before the merge");
    QCOMPARE(promptfile::read(keptBefore, fixture.now).prompts, library);
    QVERIFY(!QFileInfo::exists(conflict));
    QCOMPARE(titlesOf(promptfile::read(fixture.promptFile(), fixture.now).prompts), QStringList { u"a there"_s });
}

void TestConflictCopies::manyCopiesAtOnceKeepEveryReplacedEdit()
{
    // More copies than the history keeps of a kind, each replacing another prompt edited here.
    StoreFixture fixture;
    constexpr int count = PromptFileWriter::mergeBackups + 3;
    QList<Prompt> library;
    for (int i = 0; i < count; ++i)
        library.append(record(u"r%1"_s.arg(i), u"here %1"_s.arg(i), 5));
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(library)));
    const QString folder = QFileInfo(fixture.promptFile()).path();
    for (int i = 0; i < count; ++i) {
        const QString name = folder + u"/prompts (conflicted copy 2024-03-09 1405%1).json"_s.arg(10 + i);
        QVERIFY(writeBytes(name, promptdocument::encode({ record(u"r%1"_s.arg(i), u"there %1"_s.arg(i), 6) })));
    }
    QSignalSpy merged(fixture.store.get(), &PromptStore::conflictCopyMerged);
    fixture.load();
    QTRY_COMPARE_WITH_TIMEOUT(merged.size(), count, 20000);
    fixture.settle();
    // Every notice names a kept library, and every edit made here is in the one it names.
    for (const QList<QVariant> &notice : std::as_const(merged)) {
        const QString keptBefore = notice[5].toString();
        QVERIFY2(QFileInfo::exists(keptBefore), qPrintable(keptBefore));
        QCOMPARE(promptfile::read(keptBefore, fixture.now).prompts, library);
    }
}

void TestConflictCopies::aCopyThatCannotBeTakenInHoldsUpNoOther_data()
{
    QTest::addColumn<QString>("shape"); // "file" (sparse: nothing of it is on the disk) or "link to a pipe"
    QTest::addColumn<qint64>("size"); // of the bad copy
    QTest::addColumn<bool>("throws"); // reading it fails inside the worker, as when memory runs out
    QTest::addColumn<bool>("tooLarge"); // told as too large (else as unreadable)

    QTest::newRow("2 GiB") << u"file"_s << (qint64(2) << 30) << false << true;
    QTest::newRow("one byte over the limit") << u"file"_s << promptfile::copySizeLimit + 1 << false << true;
    QTest::newRow("out of memory while reading it") << u"file"_s << qint64(100) << true << false;
    // Listed as the file it leads to, which nothing ever writes to: reading it would wait for good.
    QTest::newRow("a link to a named pipe") << u"link to a pipe"_s << qint64(0) << false << false;
}

void TestConflictCopies::aCopyThatCannotBeTakenInHoldsUpNoOther()
{
    QFETCH(QString, shape);
    QFETCH(qint64, size);
    QFETCH(bool, throws);
    QFETCH(bool, tooLarge);
    StoreFixture fixture;
    const QString folder = QFileInfo(fixture.promptFile()).path();
    // Sorted first, so it is the first one looked at.
    const QString bad = folder + u"/prompts (conflicted copy 2024-03-09 140531).json"_s;
    const QString good = folder + u"/prompts.sync-conflict-20240309-140531-LAPTOP7.json"_s;
    if (throws) {
        fixture.readCopy = [bad](const QString &path, const Timestamp &readingTime) {
            if (path == bad)
                throw std::bad_alloc();
            return promptfile::readCopy(path, readingTime);
        };
        fixture.recreate();
    }
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode({ record(u"a"_s, u"a"_s) })));
    QTemporaryDir elsewhere;
    if (shape == u"file") {
        QFile huge(bad);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(size));
    } else {
#ifdef Q_OS_UNIX
        const QString pipe = elsewhere.path() + u"/pipe"_s;
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QVERIFY(QFile::link(pipe, bad));
#else
        QSKIP("no named pipes among files");
#endif
    }
    QSignalSpy unreadable(fixture.store.get(), &PromptStore::conflictCopyUnreadable);
    QSignalSpy refused(fixture.store.get(), &PromptStore::conflictCopyTooLarge);
    QSignalSpy merged(fixture.store.get(), &PromptStore::conflictCopyMerged);
    fixture.load();
    QTRY_COMPARE(unreadable.size() + refused.size(), 1);
    QCOMPARE(refused.size(), tooLarge ? 1 : 0);
    QCOMPARE((tooLarge ? refused : unreadable)[0][0].toString(), bad);

    // A copy arriving later is merged all the same, and the bad one is not told again.
    QVERIFY(writeBytes(good, promptdocument::encode({ record(u"e"_s, u"e there"_s) })));
    QTRY_COMPARE(merged.size(), 1);
    QCOMPARE(titlesOf(fixture.store->prompts()), (QStringList { u"a"_s, u"e there"_s }));
    fixture.store->addPrompt(record(u"b"_s, u"b"_s));
    fixture.settle();
    QCOMPARE(unreadable.size() + refused.size(), 1);
    QCOMPARE(QFileInfo(bad).size(), size);
    if (tooLarge) {
        const QString expected
            = u"WARNING: The conflict copy %1 is larger than 512 MiB, more than any library; it is not read or merged and stays where it is"_s
                  .arg(bad);
        QVERIFY2(fixture.logEntries().contains(expected), qPrintable(fixture.logEntries().join(u'\n')));
    }
}

void TestConflictCopies::copiesThatCannotBeALibraryAreNotRead_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<QString>("error");
    QTest::newRow("a file that says it is larger") << u"sparse"_s << true << u"larger than 512 MiB"_s;
    // Its size says nothing, and nothing writes to it: it would be waited on for good.
    QTest::newRow("a named pipe") << u"pipe"_s << false << u"not a regular file"_s;
}

void TestConflictCopies::copiesThatCannotBeALibraryAreNotRead()
{
    QFETCH(QString, shape);
    QFETCH(bool, tooLarge);
    QFETCH(QString, error);
    QTemporaryDir folder;
    const QString path = folder.path() + u"/prompts.sync-conflict-20240309-140531-LAPTOP7.json"_s;
    if (shape == u"sparse") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(promptfile::copySizeLimit + 1));
    } else {
#ifdef Q_OS_UNIX
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
#else
        QSKIP("no named pipes among files");
#endif
    }
    const promptfile::ReadResult read = promptfile::readCopy(path, stamp(2024, 3, 9, 14, 0, 0));
    QCOMPARE(read.status, promptfile::ReadResult::Status::Failed);
    QCOMPARE(read.tooLarge, tooLarge);
    QVERIFY2(read.error.contains(error), qPrintable(read.error));
}

QTEST_GUILESS_MAIN(TestConflictCopies)
#include "tst_conflictcopies.moc"
