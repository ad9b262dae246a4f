// The prompt file (load, save, keeping an unreadable file), the save timing rules, import and export.
#include "storetesthelpers.h"

#include "store/filefingerprint.h"

#include <QDirIterator>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace storetest;

namespace
{
// Three records that between them cover the format's special cases: a1 has microseconds, Chinese
// text and no edit time; b2 has quotes, a line break, a tab and a UTC edit time; c3 has empty
// texts and no tags. Tests pick them by position and expect their order to hold.
QList<Prompt> library()
{
    return {
        Prompt(QStringLiteral("a1"), QStringLiteral("写作助手"), QStringLiteral("帮我写一篇关于 {topic} 的文章"), {QStringLiteral("写作"), QStringLiteral("中文")},
               stamp(2024, 3, 5, 14, 7, 9, 120455), std::nullopt, true),
        Prompt(QStringLiteral("b2"), QStringLiteral("Code \"review\""), QStringLiteral("Review:\n\tthis"), {QStringLiteral("dev")},
               stamp(2024, 3, 5, 14, 7, 9, 120000), stamp(2024, 3, 6, 8, 0, 0, 0, true), false),
        Prompt(QStringLiteral("c3"), QString(), QString(), {}, stamp(2023, 12, 31, 23, 59, 59, 999999), stamp(2024, 1, 1, 0, 0, 0), false),
    };
}

// The expected bytes come from the encoder itself. The format is pinned down separately by the
// written-out text in saveWritesCompactUtf8AndLeavesNoTemporaryFile().
QByteArray libraryFile()
{
    return promptdocument::encode(library());
}

QStringList filesIn(const QString &folder)
{
    // Hidden and system files are listed too, so a temporary file left behind under a dotted name
    // would still make a comparison fail.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

bool sameRecords(const QList<Prompt> &a, const QList<Prompt> &b)
{
    // The sizes are compared first because std::equal takes its length from a alone and would read
    // past the end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Replaces the library through an import, which also writes the prompt file, so a test can read
// that file as soon as this returns. A failed check in here leaves this helper, not the calling
// test, although the test is still marked as failed.
void seed(StoreFixture &fixture, const QList<Prompt> &prompts)
{
    QVERIFY(QCoro::waitFor(fixture.store->importJson(QString::fromUtf8(promptdocument::encode(prompts)))));
}
}

// Each test builds its own StoreFixture, with its own folders, log, clipboard and clock, so a test
// can break a folder or move the time without touching the next one. The changes and saves spies
// count the store's notifications from the fixture's start or from their last clear().
class TestPromptStorePersistence : public QObject
{
    Q_OBJECT

private slots:
    void loadWithoutAFileStartsEmpty();
    void load_data();
    void load();
    void unreadableFileIsKeptAsideBeforeTheFirstSave();
    void noApplicationSupportFolder();
    void saveWritesCompactUtf8AndLeavesNoTemporaryFile();
    void saveFailureStillNotifies();
    void twoChangesWithinTheDelayGiveTwoSaves();
    void savesInQuickSuccessionEndWithTheNewestList();
    void saveDuringLoadWaitsForTheLoad();
    void closingTheStoreWritesAPendingChange();
    void import_data();
    void import();
    void deepNesting_data();
    void deepNesting();
    void aLargeLibraryIsWrittenInPartsAsOneDocument();
    void aLargeDocumentReadInPiecesReadsAsOne_data();
    void aLargeDocumentReadInPiecesReadsAsOne();
    void exportWritesClipboardAndFile();
    void exportFolder_data();
    void exportFolder();
    void exportFailsWhenTheClipboardRefuses();
    void exportThenImportGivesTheSameLibrary();
};

void TestPromptStorePersistence::loadWithoutAFileStartsEmpty()
{
    StoreFixture fixture;
    fixture.load();
    QVERIFY(fixture.store->prompts().isEmpty());
    QVERIFY(fixture.store->isLoaded());
    // A load gives one notification even when there was nothing to read, so a view can leave its
    // loading state.
    QCOMPARE(fixture.changes->size(), 1);
    QCOMPARE(fixture.logEntries(), (QStringList{QStringLiteral("INFO: Initializing PromptStore"), QStringLiteral("INFO: No existing prompt data found")}));
    // Looking for the file must not create its folder. That is left to the first save, checked
    // below.
    QVERIFY(!QFileInfo::exists(QFileInfo(fixture.promptFile()).path()));

    // The first change creates the folder and the file.
    fixture.store->addPrompt(library().first());
    // The addition schedules a save that runs later, so the test waits for its signal. The
    // signal's first argument says whether the file was written.
    QVERIFY(fixture.saves->wait(2000));
    QCOMPARE(fixture.saves->first().first().toBool(), true);
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode({library().first()}));
}

void TestPromptStorePersistence::load_data()
{
    // The file is given as bytes, not as a string, because two rows need bytes that a QString
    // would not carry unchanged: invalid UTF-8 and a byte-order mark.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("ids"); // the prompts load keeps
    QTest::addColumn<bool>("failed");

    const QByteArray full = libraryFile();
    // Two whole records with the closing bracket cut off, so that a row can add a damaged third
    // element after them.
    const QByteArray head = promptdocument::encode(library().mid(0, 2)).chopped(1); // "[{...},{...}" without "]"
    const QStringList all{QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")};
    const QStringList firstTwo{QStringLiteral("a1"), QStringLiteral("b2")};
    QTest::newRow("empty array") << QByteArray("[]") << QStringList() << false;
    QTest::newRow("three prompts") << full << all << false;
    QTest::newRow("white space around") << QByteArray(" \r\n\t") + full + QByteArray("\n") << all << false;
    QTest::newRow("third without id") << head + R"(,{"title":"no id"}])" << firstTwo << true;
    // Loading stops at the first element it refuses. The well-formed "y" behind it is not kept,
    // since "x" is the last record before the fault.
    QTest::newRow("second not an object") << QByteArray(R"([{"id":"x"},"text",{"id":"y"}])") << QStringList{QStringLiteral("x")} << true;
    QTest::newRow("title of the wrong kind") << head + R"(,{"id":"z","title":7},{"id":"w"}])" << firstTwo << true;
    // A refused element alone would keep the first two records. Here the text after it is broken
    // as well, and a document that is not JSON keeps nothing, so the rest is still checked for
    // syntax after a refusal.
    QTest::newRow("broken after a refused element") << head + R"(,{"title":"no id"},{"id":"w",}])" << QStringList() << true;
    QTest::newRow("cut off") << head + R"(,{"id":"z","ti)" << QStringList() << true;
    QTest::newRow("not an array") << QByteArray(R"({"id":"x"})") << QStringList() << true;
    QTest::newRow("invalid UTF-8") << head + ",{\"id\":\"z\",\"title\":\"\xFF\"}]" << QStringList() << true;
    QTest::newRow("empty file") << QByteArray() << QStringList() << true;
    // The same library that loads in the second row is refused once these three bytes come before
    // it.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + full << QStringList() << true;
    QTest::newRow("text after the array") << full + "x" << QStringList() << true;
}

void TestPromptStorePersistence::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, ids);
    QFETCH(bool, failed);

    StoreFixture fixture;
    // The file has to be in place before load(), which reads it once.
    QVERIFY(writeBytes(fixture.promptFile(), file));
    fixture.load();

    QStringList loaded;
    for (const Prompt &prompt : fixture.store->prompts())
        loaded.append(prompt.id());
    QCOMPARE(loaded, ids);
    // Rows that keep more than one prompt keep a leading part of library(), so whole records can
    // be compared. The row that keeps only "x" is checked by its id.
    if (ids.size() > 1)
        QVERIFY(sameRecords(fixture.store->prompts(), library().mid(0, ids.size())));
    // A failed load still counts as loaded. Saves wait for the load, so they would be held back
    // for good otherwise.
    QVERIFY(fixture.store->isLoaded());
    QCOMPARE(fixture.changes->size(), 1);
    const QStringList entries = fixture.logEntries();
    // Exactly two entries: the start and one outcome. A failure must not be followed by a line
    // that reports success.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first(), QStringLiteral("INFO: Initializing PromptStore"));
    if (failed) {
        QVERIFY2(entries.last().startsWith(QStringLiteral("ERROR: Error initializing PromptStore\nError: ")), qPrintable(entries.last()));
        QVERIFY(entries.last().contains(QStringLiteral("\nStack trace:\n")));
    } else {
        QCOMPARE(entries.last(), QStringLiteral("INFO: Loaded %1 prompts from storage").arg(ids.size()));
    }
    // Loading never writes.
    QCOMPARE(readBytes(fixture.promptFile()), file);
}

void TestPromptStorePersistence::unreadableFileIsKeptAsideBeforeTheFirstSave()
{
    StoreFixture fixture;
    // The last element has no id, so two records load and the file counts as unreadable. It holds
    // data the store does not have in memory, which is why it must not be overwritten.
    const QByteArray original = promptdocument::encode(library().mid(0, 2)).chopped(1) + R"(,{"title":"no id"}])";
    QVERIFY(writeBytes(fixture.promptFile(), original));
    fixture.load();
    QCOMPARE(fixture.store->prompts().size(), 2);

    // Adding c3 to the two kept records gives library() again, so the new file can be compared
    // with libraryFile().
    fixture.store->addPrompt(library().last());
    QVERIFY(fixture.saves->wait(2000));
    const QString folder = fixture.historyFolder();
    // The name carries the time from the fixture's clock, which is fixed, with hyphens in place of
    // colons. That makes the whole name predictable here.
    const QString keptName = QStringLiteral("prompts.unreadable-2024-03-09T14-05-31.123456Z.json");
    // The old file is moved to the history folder, not copied beside the new one: the prompt
    // folder holds prompts.json and nothing else.
    QCOMPARE(filesIn(QFileInfo(fixture.promptFile()).path()), QStringList{QStringLiteral("prompts.json")});
    QCOMPARE(filesIn(folder), QStringList{keptName});
    QCOMPARE(readBytes(folder + u'/' + keptName), original);
    QCOMPARE(readBytes(fixture.promptFile()), libraryFile());
    const QString warning = fixture.logEntries().last();
    // The warning names the full path, so that a user can find the file that was set aside.
    QVERIFY2(warning.startsWith(QStringLiteral("WARNING: ")) && warning.contains(folder + u'/' + keptName), qPrintable(warning));

    // Only the first save moves the file; later ones simply rewrite.
    fixture.store->toggleFavorite(QStringLiteral("c3"));
    QVERIFY(fixture.saves->wait(2000));
    // A second save that moved the file again would put a good prompts.json among the unreadable
    // ones and raise this count to two.
    QCOMPARE(filesIn(folder).size(), 1);
    QCOMPARE(readBytes(folder + u'/' + keptName), original);
}

void TestPromptStorePersistence::noApplicationSupportFolder()
{
    StoreFixture fixture;
    // The store asks the folders when it needs them, so taking the folder away after the fixture
    // is built still takes effect.
    fixture.folders.applicationSupportFolder.reset();
    QVERIFY(!fixture.store->promptFilePath());
    fixture.load();
    QCOMPARE(fixture.changes->size(), 1);
    QVERIFY(fixture.logEntries().last().startsWith(QStringLiteral("ERROR: Error initializing PromptStore\nError: ")));

    fixture.store->addPrompt(library().first());
    QVERIFY(fixture.saves->wait(2000));
    // With nowhere to write, the save still ends and reports false. Code waiting for the signal is
    // not left hanging.
    QCOMPARE(fixture.saves->first().first().toBool(), false);
    QCOMPARE(fixture.changes->size(), 3); // the load, the addition, the save
    // The prompt stays in memory although it could not be stored.
    QCOMPARE(fixture.store->prompts().size(), 1);
}

void TestPromptStorePersistence::saveWritesCompactUtf8AndLeavesNoTemporaryFile()
{
    StoreFixture fixture;
    fixture.load();
    seed(fixture, library());
    const QByteArray bytes = readBytes(fixture.promptFile());
    // The expected text is spelled out by hand so that a change in the encoder shows. A time has
    // six decimals when its last three digits count (.120455) and three otherwise (.120 or .000).
    // UTC times end in Z, a missing edit time is null, and characters outside ASCII are written as
    // they are.
    QCOMPARE(bytes,
             QByteArray(R"([{"id":"a1","title":"写作助手","content":"帮我写一篇关于 {topic} 的文章","tags":["写作","中文"],)"
                        R"("createdAt":"2024-03-05T14:07:09.120455","updatedAt":null,"favorite":true},)"
                        R"({"id":"b2","title":"Code \"review\"","content":"Review:\n\tthis","tags":["dev"],)"
                        R"("createdAt":"2024-03-05T14:07:09.120","updatedAt":"2024-03-06T08:00:00.000Z","favorite":false},)"
                        R"({"id":"c3","title":"","content":"","tags":[],"createdAt":"2023-12-31T23:59:59.999999",)"
                        R"("updatedAt":"2024-01-01T00:00:00.000","favorite":false}])"));
    QCOMPARE(filesIn(QFileInfo(fixture.promptFile()).path()), QStringList{QStringLiteral("prompts.json")});

    // An empty library is an empty array.
    fixture.store->removePrompt(QStringLiteral("a1"));
    fixture.store->removePrompt(QStringLiteral("b2"));
    fixture.store->removePrompt(QStringLiteral("c3"));
    // Each of the three removals schedules a save of its own. Reading before they have ended could
    // find a list that still has prompts in it.
    fixture.settle();
    QCOMPARE(readBytes(fixture.promptFile()), QByteArray("[]"));
}

void TestPromptStorePersistence::saveFailureStillNotifies()
{
    StoreFixture fixture;
    // A file where the folder should be: the folder cannot be made.
    QVERIFY(writeBytes(*fixture.folders.applicationSupportFolder + QStringLiteral("/lumarquill"), "in the way"));
    // The addition notifies at once. Clearing the spy afterwards leaves just the notification that
    // comes with the failed save.
    fixture.store->addPrompt(library().first());
    fixture.changes->clear();
    const qsizetype entries = fixture.logEntries().size();
    QVERIFY(fixture.saves->wait(2000));
    QCOMPARE(fixture.saves->first().first().toBool(), false);
    QCOMPARE(fixture.changes->size(), 1);
    QCOMPARE(fixture.store->prompts().size(), 1);
    // The change must stay marked as unsaved after the failure, or the store would claim that the
    // file holds it.
    QVERIFY(fixture.store->hasUnsavedChanges());
    // Logged once, with the file it could not write.
    const QStringList after = fixture.logEntries();
    QCOMPARE(after.size(), entries + 1);
    QVERIFY2(after.last().startsWith(QStringLiteral("ERROR: The prompt library could not be saved to ") + fixture.promptFile()),
             qPrintable(after.last()));
}

void TestPromptStorePersistence::twoChangesWithinTheDelayGiveTwoSaves()
{
    // The delay is set to the value that Dependencies has by default, checked on the next line, so
    // this timing is the one a store gets when nothing else is asked for.
    StoreFixture fixture(std::chrono::milliseconds(500));
    QCOMPARE(PromptStore::Dependencies().saveDelay, std::chrono::milliseconds(500));
    fixture.load();
    QList<QByteArray> written;
    // The file is read inside the signal's handler, so each entry holds what was on disk when that
    // save ended, not what later saves made of it.
    connect(fixture.store.get(), &PromptStore::saveFinished, this, [&] { written.append(readBytes(fixture.promptFile())); });

    fixture.store->addPrompt(library()[0]);
    fixture.store->addPrompt(library()[1]);
    QVERIFY(written.isEmpty()); // nothing before the delay
    // A second change does not cancel or postpone the save of the first: each has its own delay,
    // which gives two saves.
    QTRY_COMPARE_WITH_TIMEOUT(written.size(), 2, 5000);
    // Waits for whatever is still pending, so that a third save would show in the count below.
    fixture.settle();
    QCOMPARE(written.size(), 2);
    // The first save runs after both changes, so it writes both: the list of the moment it runs.
    const QByteArray both = promptdocument::encode(library().mid(0, 2));
    QCOMPARE(written[0], both);
    QCOMPARE(written[1], both);
}

void TestPromptStorePersistence::savesInQuickSuccessionEndWithTheNewestList()
{
    StoreFixture fixture;
    fixture.load();
    seed(fixture, library());
    // The import in seed() saved as well. Its signals are removed so that the count below starts
    // at zero.
    fixture.saves->clear();
    // Each round starts three saves: one for the toggle, one for the edit and one asked for
    // directly. Twenty-five rounds make 75. The number of toggles is odd, so b2 ends as a
    // favourite, unlike in library().
    for (int i = 0; i < 25; ++i) {
        fixture.store->toggleFavorite(QStringLiteral("b2"));
        fixture.store->updatePrompt(fixture.store->prompts()[2].copyWith({.title = QStringLiteral("edit %1").arg(i)}));
        // The returned task is dropped on purpose. The save goes on without it, and settle() waits
        // for its end.
        static_cast<void>(fixture.store->save());
    }
    fixture.settle();
    QCOMPARE(fixture.saves->size(), 75);
    QCOMPARE(fixture.store->prompts()[2].title(), QStringLiteral("edit 24"));
    // An older list written after a newer one would leave an earlier title in the file. The file
    // must match the list in memory once the saves are over.
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
}

void TestPromptStorePersistence::saveDuringLoadWaitsForTheLoad()
{
#ifdef Q_OS_UNIX
    StoreFixture fixture;
    // The prompt file is a pipe, so the load cannot finish before the test has written the file's text.
    QVERIFY(QDir().mkpath(QFileInfo(fixture.promptFile()).path()));
    // The folder has to exist first, as mkfifo creates just the pipe. Mode 0600 lets the current
    // user read and write it.
    QCOMPARE(::mkfifo(QFile::encodeName(fixture.promptFile()).constData(), 0600), 0);
    // The task is kept because the test waits for it further down. The call comes back while the
    // pipe is still empty, which lets the test act in the middle of a load.
    QCoro::Task<> loading = fixture.store->load();
    QVERIFY(!fixture.store->isLoaded());
    const Prompt early = makePrompt(QStringLiteral("early"), QStringLiteral("Added while loading"));
    fixture.store->addPrompt(early);
    static_cast<void>(fixture.store->save());
    // Gives the event loop time to run, so a save that did not wait for the load would have its
    // chance to show up.
    QTest::qWait(100);
    QCOMPARE(fixture.saves->size(), 0); // both saves wait for the load

    QFile pipe(fixture.promptFile());
    // Opening a pipe for writing waits until a reader has opened it, so from here on the load is
    // known to be reading.
    QVERIFY(pipe.open(QIODevice::WriteOnly));
    QCOMPARE(pipe.write(libraryFile()), libraryFile().size());
    // Closing is what ends the load's reading: a pipe gives no end of file while a writer still
    // has it open.
    pipe.close();
    QCoro::waitFor(loading);
    fixture.settle();

    // One save comes from the addition and one from the direct call. Both were held back, and
    // neither was dropped or merged.
    QCOMPARE(fixture.saves->size(), 2);
    // A prompt added during the load stands before the loaded ones. If the load replaced the list
    // instead of joining it, the early prompt would be lost.
    QList<Prompt> expected{early};
    expected.append(library());
    QVERIFY(sameRecords(fixture.store->prompts(), expected));
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(expected));
    // The count covers the joined list: one early prompt and three from the file.
    QVERIFY(fixture.logEntries().contains(QStringLiteral("INFO: Loaded 4 prompts from storage")));
#else
    QSKIP("needs a named pipe");
#endif
}

void TestPromptStorePersistence::closingTheStoreWritesAPendingChange()
{
    // The long delay makes sure that the scheduled save has not begun when the store is closed.
    StoreFixture fixture(std::chrono::milliseconds(500));
    fixture.load();
    fixture.store->addPrompt(library().first());
    // Closed before the delay is over.
    fixture.saves.reset();
    fixture.changes.reset();
    // The destructor has to finish the write itself. The file is read on the next line without a
    // turn of the event loop, so a write merely started here would be missed.
    fixture.store.reset();
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode({library().first()}));
}

namespace
{
// The library an import starts from: enough prompts for a second page.
QList<Prompt> importBase()
{
    // Three records and twelve more make 15. With ten prompts to a page, page 2 exists and a test
    // can see whether an import leaves it.
    QList<Prompt> prompts = library();
    for (int i = 0; i < 12; ++i)
        prompts.append(makePrompt(QStringLiteral("extra%1").arg(i), QStringLiteral("extra")));
    return prompts;
}
}

void TestPromptStorePersistence::import_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("ids"); // the library afterwards
    // Read ahead before the import (as a long paste is): nothing, the same text, or another one (which is not
    // what is imported then).
    QTest::addColumn<QString>("readAhead");

    // A refused import must leave the library as it was, so the rows that fail expect these ids.
    QStringList before;
    for (const Prompt &prompt : importBase())
        before.append(prompt.id());
    struct Row {
        const char *name;
        QString text;
        bool accepted;
        QStringList ids;
    };
    // An import takes a document whole or not at all: where a load would keep "x" and stop, these
    // rows expect the old library. An id that occurs twice is no reason to refuse, and both
    // records are kept.
    const QList<Row> rows {
        { "an object, not an array", QStringLiteral(R"({"id":"x"})"), false, before },
        { "an element not an object", QStringLiteral(R"([{"id":"x"},42])"), false, before },
        { "an element without id", QStringLiteral(R"([{"id":"x"},{"title":"y"}])"), false, before },
        { "not JSON", QStringLiteral("[{\"id\":\"x\"},"), false, before },
        { "empty text", QString(), false, before },
        { "a number", QStringLiteral("3"), false, before },
        { "text after the array", QStringLiteral(R"([{"id":"x"}] [])"), false, before },
        { "refused element, then broken text", QStringLiteral(R"([[], {"id":"x"})"), false, before },
        { "white space around", QStringLiteral("  \n\t[{\"id\":\"x\",\"favorite\":true}]\r\n  "), true, { QStringLiteral("x") } },
        { "empty array", QStringLiteral("[]"), true, {} },
        { "same id twice", QStringLiteral(R"([{"id":"d"},{"id":"d","title":"again"}])"), true,
            { QStringLiteral("d"), QStringLiteral("d") } },
    };
    const QString another = QStringLiteral(R"([{"id":"read-ahead"}])");
    // Each text is tried three ways, since reading ahead may save time but must not change the
    // outcome. For the empty text the second way equals the first, because import() does not read
    // ahead when the column is empty.
    for (const Row &row : rows) {
        QTest::newRow(row.name) << row.text << row.accepted << row.ids << QString();
        QTest::addRow("%s, read ahead", row.name) << row.text << row.accepted << row.ids << row.text;
        QTest::addRow("%s, another read ahead", row.name) << row.text << row.accepted << row.ids << another;
    }
}

void TestPromptStorePersistence::import()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QStringList, ids);
    QFETCH(QString, readAhead);

    StoreFixture fixture;
    fixture.load();
    seed(fixture, importBase());
    // The view is moved off page 1 so that the checks below can tell an import that resets the
    // page from one that leaves it alone.
    fixture.store->setPage(2);
    const QByteArray file = readBytes(fixture.promptFile());
    fixture.changes->clear();
    // The text read ahead is a guess at what will be imported. When importJson() then gets a
    // different text, the result prepared for the first one must not be used.
    if (!readAhead.isEmpty())
        fixture.store->readAheadForImport(readAhead);

    const bool result = QCoro::waitFor(fixture.store->importJson(text));
    QCOMPARE(result, accepted);
    QStringList after;
    for (const Prompt &prompt : fixture.store->prompts())
        after.append(prompt.id());
    QCOMPARE(after, ids);
    // A refused import leaves no trace: same records, same page, no notification. The settle()
    // before the file is read gives a save started by mistake time to show.
    if (!accepted) {
        QVERIFY(sameRecords(fixture.store->prompts(), importBase()));
        QCOMPARE(fixture.store->currentPage(), 2);
        QCOMPARE(fixture.changes->size(), 0);
        fixture.settle();
        QCOMPARE(readBytes(fixture.promptFile()), file);
        return;
    }
    QCOMPARE(fixture.store->currentPage(), 1);
    QCOMPARE(fixture.changes->size(), 2); // the save's and the import's own
    // The import has already saved when its task ends, so there is no need to wait before reading
    // the file.
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
    // Of the accepted texts, the one with white space around it sets favorite to true. The prompts
    // that leave the key out must come in as not favourite.
    if (!ids.isEmpty())
        QCOMPARE(fixture.store->prompts().first().favorite(), text.contains(QStringLiteral("true")));
}

void TestPromptStorePersistence::deepNesting_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("loaded"); // what the load keeps; the import takes the document only when it reads whole

    // Nesting levels: the document's array is level 1, a prompt level 2, its "tags" level 3.
    const auto nested = [](qsizetype count) -> QByteArray { return QByteArray(count, '[') + QByteArray(count, ']'); };
    const QByteArray head = promptdocument::encode(library().mid(0, 2)).chopped(1) + ',';
    const QStringList firstTwo{QStringLiteral("a1"), QStringLiteral("b2")};
    // The array in "tags" is level 3, so 1021 more levels reach 1024, the deepest that is read.
    // The record itself is fine, and so is the "w" after it.
    QTest::newRow("tag nested to the limit") << head + R"({"id":"z","tags":[)" + nested(1021) + R"(]},{"id":"w"}])"
                                             << QStringList{QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("z"), QStringLiteral("w")};
    // One more pair of brackets makes 1025 levels. The record is refused and the reading ends
    // there, so "w" is missing too.
    QTest::newRow("tag nested one level deeper") << head + R"({"id":"z","tags":[)" + nested(1022) + R"(]},{"id":"w"}])" << firstTwo;
    // Far beyond the limit, this also shows that depth is stopped by counting: a reader that
    // called itself for each level could run out of stack.
    QTest::newRow("tags of 200,000 nested arrays") << head + R"({"id":"z","tags":)" + nested(200000) + R"(},{"id":"w"}])" << firstTwo;
    QTest::newRow("an element of 200,000 nested arrays") << head + nested(200000) + R"(,{"id":"w"}])" << firstTwo;
    // The load stops at the deep element: it neither reads nor checks what follows.
    QTest::newRow("too deep, then broken text") << head + R"({"id":"z","tags":)" + nested(1100) + R"(},{"id":"w",])" << firstTwo;
    // After the element without id the rest is still read for its syntax. Meeting the deep element
    // there must not cost the two records already kept.
    QTest::newRow("too deep after a refused element") << head + R"({"title":"no id"},{"id":"z","tags":)" + nested(1100) + "}]" << firstTwo;
    // The limit is passed before a first record is complete, so there is nothing to keep.
    QTest::newRow("a whole document nested too deep") << nested(200000) << QStringList();
}

void TestPromptStorePersistence::deepNesting()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, loaded);
    // "w" is the last element in the rows that contain it, so it is in the expected list just when
    // the document was read to its end.
    const bool readsWhole = loaded.contains(QStringLiteral("w"));

    // The prompt file: the records before the deep element stay, the failure is logged, and the file is moved
    // aside by the next save instead of being overwritten.
    {
        StoreFixture fixture;
        QVERIFY(writeBytes(fixture.promptFile(), text));
        fixture.load();
        QStringList ids;
        for (const Prompt &prompt : fixture.store->prompts())
            ids.append(prompt.id());
        QCOMPARE(ids, loaded);
        // A tag that is not a string is kept as its JSON text: the 1021 nested arrays become one
        // tag of 2042 brackets.
        if (readsWhole)
            QCOMPARE(fixture.store->prompts()[2].tags(), QStringList{QString::fromLatin1(QByteArray(1021, '[') + QByteArray(1021, ']'))});
        const QString last = fixture.logEntries().last();
        if (readsWhole) {
            QCOMPARE(last, QStringLiteral("INFO: Loaded 4 prompts from storage"));
        } else {
            QVERIFY2(last.startsWith(QStringLiteral("ERROR: Error initializing PromptStore\nError: ")), qPrintable(last));
            // The addition is there to cause a save, since it is the save, not the load, that
            // moves the unreadable file.
            fixture.store->addPrompt(library().last());
            QVERIFY(fixture.saves->wait(2000));
            const QString folder = fixture.historyFolder();
            const QString keptName = QStringLiteral("prompts.unreadable-2024-03-09T14-05-31.123456Z.json");
            QCOMPARE(filesIn(QFileInfo(fixture.promptFile()).path()), QStringList{QStringLiteral("prompts.json")});
            QCOMPARE(filesIn(folder), QStringList{keptName});
            QCOMPARE(readBytes(folder + u'/' + keptName), text);
        }
    }

    // The same text pasted into the import: taken whole, or refused as not JSON with the library untouched.
    StoreFixture fixture;
    fixture.load();
    seed(fixture, library());
    const QByteArray file = readBytes(fixture.promptFile());
    // An import does not keep the records before the fault as the load does. It succeeds just for
    // the document that reads whole.
    QCOMPARE(QCoro::waitFor(fixture.store->importJson(QString::fromUtf8(text))), readsWhole);
    fixture.settle();
    if (readsWhole) {
        QCOMPARE(fixture.store->prompts().size(), 4);
    } else {
        QVERIFY(sameRecords(fixture.store->prompts(), library()));
        QCOMPARE(readBytes(fixture.promptFile()), file);
    }
    // Decoding the text directly gives access to the error message, which importJson() reduces to
    // true or false. Excess depth is reported in the same way as broken syntax.
    const promptdocument::Decoded imported =
        promptdocument::decode(JsonText(QByteArrayView(text)), stamp(2024, 3, 9, 14, 5, 31), promptdocument::Mode::AllOrNothing);
    QCOMPARE(imported.error.has_value(), !readsWhole);
    if (imported.error)
        QVERIFY2(imported.error->startsWith(QStringLiteral("the text is not JSON: ")), qPrintable(*imported.error));
}

void TestPromptStorePersistence::exportWritesClipboardAndFile()
{
    StoreFixture fixture;
    fixture.load();
    // An empty library can be exported too, and gives a valid document instead of an error.
    ExportResult empty = QCoro::waitFor(fixture.store->exportJson());
    QVERIFY(empty.ok());
    QCOMPARE(fixture.clipboard.texts, QStringList{QStringLiteral("[]")});
    QCOMPARE(readBytes(*empty.filePath), QByteArray("[]"));

    seed(fixture, library());
    // The search set next matches no prompt, so an export of the filtered list would be empty and
    // fail the comparison with the prompt file.
    fixture.store->toggleShowOnlyFavorites(); // the view state has no effect on the document
    fixture.store->setSearchQuery(QStringLiteral("nothing matches this"));
    fixture.settle();
    fixture.changes->clear();
    // The clock moves on by one second, which gives the second export a name of its own. Its 7
    // microseconds become .000007 in that name.
    fixture.now = stamp(2024, 3, 9, 14, 5, 32, 7);
    const ExportResult result = QCoro::waitFor(fixture.store->exportJson());
    QVERIFY(result.ok());
    QCOMPARE(*result.filePath, *fixture.folders.downloadsFolder + QStringLiteral("/Lumarquill/exports/prompts-2024-03-09T14-05-32.000007.json"));
    const QByteArray file = readBytes(*result.filePath);
    QCOMPARE(file, readBytes(fixture.promptFile())); // byte for byte the prompt file
    QCOMPARE(fixture.clipboard.texts.last(), QString::fromUtf8(file));
    QVERIFY(!file.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(fixture.changes->size(), 0); // export changes nothing
    QVERIFY(!QFileInfo(*result.filePath).fileName().contains(u':')); // a name every file system takes
    // Both exports must be there: the later one may not replace the earlier one.
    QCOMPARE(filesIn(QFileInfo(*result.filePath).path()).size(), 2); // two exports, two files
}

void TestPromptStorePersistence::exportFolder_data()
{
    QTest::addColumn<QString>("downloads"); // "present", "absent" or "blocked"
    QTest::addColumn<bool>("documents");
    QTest::addColumn<QString>("expected"); // below the home folder; empty when no file is written

    QTest::newRow("Downloads") << QStringLiteral("present") << true << QStringLiteral("/Downloads/Lumarquill/exports/prompts-2024-03-09T14-05-31.123.json");
    QTest::newRow("no Downloads: Documents") << QStringLiteral("absent") << true
                                             << QStringLiteral("/Documents/Lumarquill/exports/prompts-2024-03-09T14-05-31.123.json");
    QTest::newRow("neither") << QStringLiteral("absent") << false << QString();
    // Downloads exists here but cannot take the export folder. Documents is available and is still
    // not used: it stands in for a missing Downloads folder, not for a failed write.
    QTest::newRow("folder cannot be made") << QStringLiteral("blocked") << true << QString();
}

void TestPromptStorePersistence::exportFolder()
{
    QFETCH(QString, downloads);
    QFETCH(bool, documents);
    QFETCH(QString, expected);

    StoreFixture fixture;
    fixture.now = stamp(2024, 3, 9, 14, 5, 31, 123000); // microsecond part zero: the short form
    if (downloads == QStringLiteral("absent"))
        fixture.folders.downloadsFolder.reset();
    if (downloads == QStringLiteral("blocked"))
        QVERIFY(writeBytes(*fixture.folders.downloadsFolder + QStringLiteral("/Lumarquill"), "a file in the way"));
    // Without Downloads and Documents there is no place for the file, and the path in the result
    // stays empty.
    if (!documents)
        fixture.folders.documentsFolder.reset();
    seed(fixture, library());

    const ExportResult result = QCoro::waitFor(fixture.store->exportJson());
    QVERIFY(result.ok()); // the clipboard took it, whatever became of the file
    QCOMPARE(fixture.clipboard.texts, QStringList{QString::fromUtf8(libraryFile())});
    if (expected.isEmpty()) {
        QVERIFY(!result.filePath);
    } else {
        // value_or() turns a missing path into an empty string, so the comparison fails with a
        // message. The line after it may then read the path directly.
        QCOMPARE(result.filePath.value_or(QString()), fixture.home.path() + expected);
        QCOMPARE(readBytes(*result.filePath), libraryFile());
    }
}

void TestPromptStorePersistence::exportFailsWhenTheClipboardRefuses()
{
    StoreFixture fixture;
    seed(fixture, library());
    // A failure text set on the fixture's clipboard makes it refuse, and the same text has to
    // reach the result.
    fixture.clipboard.failure = QStringLiteral("the clipboard is busy");
    const ExportResult refused = QCoro::waitFor(fixture.store->exportJson());
    QCOMPARE(refused.error, std::optional<QString>(QStringLiteral("the clipboard is busy")));
    QVERIFY(!refused.filePath);
    // Not even the folder was made, so the clipboard comes first and the file is written after it
    // has accepted the text.
    QVERIFY(!QFileInfo::exists(*fixture.folders.downloadsFolder + QStringLiteral("/Lumarquill")));

    PromptStore::Dependencies withoutClipboard;
    withoutClipboard.log = fixture.log.get();
    withoutClipboard.folders = &fixture.folders;
    // This store gets a log and folders but no clipboard. Its pointers belong to the fixture,
    // which was created earlier and so outlives it.
    PromptStore store(withoutClipboard);
    const ExportResult nothing = QCoro::waitFor(store.exportJson());
    // Having no clipboard is treated like one that refuses: an error, and no file.
    QVERIFY(!nothing.ok());
    QVERIFY(!nothing.filePath);
}

void TestPromptStorePersistence::exportThenImportGivesTheSameLibrary()
{
    StoreFixture fixture;
    seed(fixture, library());
    const ExportResult result = QCoro::waitFor(fixture.store->exportJson());
    QVERIFY(result.ok());
    // The library is emptied in between. Without this step, a last import that did nothing would
    // pass unnoticed.
    QVERIFY(QCoro::waitFor(fixture.store->importJson(QStringLiteral("[]"))));
    QVERIFY(fixture.store->prompts().isEmpty());
    // The way back uses the clipboard text, as a user would paste it. Microseconds, the UTC mark,
    // missing edit times and empty texts must survive both directions.
    QVERIFY(QCoro::waitFor(fixture.store->importJson(fixture.clipboard.texts.last())));
    QVERIFY(sameRecords(fixture.store->prompts(), library()));
}

void TestPromptStorePersistence::aLargeLibraryIsWrittenInPartsAsOneDocument()
{
    // About 12 MB: written in several parts, which together are the whole document, and hashed as they come
    // (wherever a part ends) as the whole file is hashed when it is read back.
    QList<Prompt> prompts;
    for (int i = 0; i < 4000; ++i)
        prompts.append(Prompt(QStringLiteral("p%1").arg(i), QStringLiteral("Title %1").arg(i), QStringLiteral("内容 \"text\"\n").repeated(200),
                              {QStringLiteral("t%1").arg(i % 7)}, stamp(2024, 3, 5, 14, 7, 9, 120455), std::nullopt, i % 2 == 0));
    const QByteArray whole = promptdocument::encode(prompts);
    QByteArray joined;
    int parts = 0;
    // Returning true asks for the next part. The parts are joined in the order they arrive, and a
    // part is copied since its view may not last beyond the call.
    QVERIFY(promptdocument::writeInParts(prompts, [&](QByteArrayView part) {
        joined.append(part);
        ++parts;
        return true;
    }));
    // Makes sure the library is large enough to be divided. With a single part the comparison
    // below would show nothing about the seams.
    QVERIFY(parts > 2);
    QVERIFY(joined == whole);

    // The hash must not depend on how the bytes are divided. The steps are 1 MiB, an uneven
    // 777,777 bytes, 3 MiB and the whole at once, and std::min shortens the last piece to what is
    // left.
    for (const qsizetype step : {qsizetype(1) << 20, qsizetype(777777), qsizetype(3) << 20, whole.size()}) {
        fingerprint::Hasher hasher;
        for (qsizetype at = 0; at < whole.size(); at += step)
            hasher.add(QByteArrayView(whole).sliced(at, std::min(step, whole.size() - at)));
        QCOMPARE(hasher.result(), fingerprint::hash(whole));
    }
    // One missing byte at the end has to change the hash, so a file cut short is not taken for the
    // full one.
    QVERIFY(fingerprint::hash(whole) != fingerprint::hash(QByteArrayView(whole).chopped(1)));

    // A sink that refuses stops the writing.
    int offered = 0;
    QVERIFY(!promptdocument::writeInParts(prompts, [&offered](QByteArrayView) { return ++offered < 2; }));
    // The sink accepts the first part (1 < 2) and refuses the second (2 < 2 is false). A count of
    // 2 shows that nothing more was offered after the refusal.
    QCOMPARE(offered, 2);
}

void TestPromptStorePersistence::aLargeDocumentReadInPiecesReadsAsOne_data()
{
    // About 25 MB, so the document is read in three pieces. The pieces are cut at commas guessed between
    // elements; contents full of the same bytes make guesses land inside strings.
    const auto document = [](const QString &filler) {
        QList<Prompt> prompts;
        for (int i = 0; i < 9000; ++i)
            prompts.append(Prompt(QStringLiteral("p%1").arg(i), QStringLiteral("Title %1").arg(i), filler.repeated(40) + QString::number(i),
                                  {QStringLiteral("t%1").arg(i % 7), QStringLiteral("中文")}, stamp(2024, 3, 5, 14, 7, 9, 120455), std::nullopt,
                                  i % 2 == 0));
        return promptdocument::encode(prompts);
    };
    const QByteArray plain = document(QStringLiteral("翻译这段话，保持语气 and keep the tone. "));
    // This filler repeats the bytes that stand between two elements. They are not escaped inside a
    // JSON string, so a search for them finds many places where the document cannot be cut.
    const QByteArray tricky = document(QStringLiteral("{\"a\":1},{\"b\":[2]},[3] }, { ],[ \"},{\" "));
    // indexOf() gives the closing brace, and adding 1 gives the comma after it: the first element
    // boundary beyond a third of the text, where a cut is likely.
    const qsizetype firstCut = plain.indexOf("},{", plain.size() / 3) + 1;
    // A boundary beyond three quarters of the text, which lies in the last of three pieces. A
    // fault put there is met after the earlier pieces were fine.
    const qsizetype late = plain.indexOf("},{", plain.size() * 3 / 4) + 1;

    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("inPieces");
    QTest::newRow("plain") << plain << true;
    QTest::newRow("separators inside strings") << tricky << true;
    // The change is made on a copy because replace() works in place. The plain filler has no
    // braces, so the replacement touches the separators and not the contents.
    QTest::newRow("white space between elements") << QByteArray(plain).replace("},{", "} ,\n {") << true;
    // Valid JSON, but with a comma between two objects inside an element. The text may be left for
    // reading in one piece, so no result is expected from the pieces.
    QTest::newRow("objects in arrays inside the elements") << QByteArray(plain).replace("},{", R"(,"extra":[{"k":1}, {"k":2}]},{)") << false;
    QTest::newRow("an element that is no prompt") << QByteArray(plain).insert(late, R"(,{"title":"no id"})") << false;
    QTest::newRow("a syntax error in a later piece") << QByteArray(plain).insert(late, ",,") << false;
    // The offset of 2 skips the comma and the opening brace, so the x lands right inside the
    // element that begins at the cut.
    QTest::newRow("a syntax error between the commas of a cut") << QByteArray(plain).insert(firstCut + 2, "x") << false;
    QTest::newRow("content after the array") << plain + " []" << false;
    QTest::newRow("not an array") << "{\"list\":" + plain + "}" << false;
    // A document too small to divide still gives a result, so a caller needs no size check of its
    // own.
    QTest::newRow("small") << promptdocument::encode(library()) << true;
}

void TestPromptStorePersistence::aLargeDocumentReadInPiecesReadsAsOne()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, inPieces);
    // The global pool gets three threads so that the number of pieces does not depend on the
    // computer's processors.
    QThreadPool::globalInstance()->setMaxThreadCount(3);
    const Timestamp readingTime = stamp(2024, 3, 9, 14, 5, 31, 123456);
    for (const promptdocument::Mode mode : {promptdocument::Mode::KeepReadPrompts, promptdocument::Mode::AllOrNothing}) {
        // Reading in one go is the reference that the pieces are measured against. Both use the
        // same reading time, so a value taken from it cannot differ.
        const promptdocument::Decoded once = promptdocument::decode(JsonText(QByteArrayView(text)), readingTime, mode);
        const std::optional<promptdocument::Decoded> pieces = promptdocument::decodeInPieces(JsonText(QByteArrayView(text)), readingTime, mode);
        // Read in pieces, or else left to be read in one piece, never read otherwise.
        QCOMPARE(pieces.has_value(), inPieces);
        // Without a result from the pieces there is nothing to compare. The check above has
        // already confirmed that this was expected for the row.
        if (!pieces)
            continue;
        QVERIFY(sameRecords(pieces->prompts, once.prompts));
        // Error and location have to agree as well, so that a user sees the same message whichever
        // way the text was read.
        QCOMPARE(pieces->error, once.error);
        QCOMPARE(pieces->location, once.location);
    }
    // The pool is shared by the whole process, so it gets back the size that Qt gives it by
    // default.
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
}

// Runs with an event loop but without a window system. The clipboard used here is the fixture's
// own object, so the tests need no display.
QTEST_GUILESS_MAIN(TestPromptStorePersistence)
#include "tst_promptstore_persistence.moc"
