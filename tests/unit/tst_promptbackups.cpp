// What the store keeps beside the prompt file (the library an import replaced, an unreadable file) and that
// every file and folder it makes is private to the user.
#include "storetesthelpers.h"

#include <QMap>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace storetest;
using namespace Qt::StringLiterals;

namespace
{
// The ids matter to callers: "b2" is the prompt the unsaved-edit case toggles, and the first entry
// alone serves as the older content of the linked file. The non-ASCII title and tag make the byte
// comparisons cover text outside ASCII too.
QList<Prompt> library()
{
    return {makePrompt(QStringLiteral("a1"), QStringLiteral("写作助手"), {QStringLiteral("写作")}, true),
            makePrompt(QStringLiteral("b2"), QStringLiteral("Code review"), {QStringLiteral("dev")}),
            makePrompt(QStringLiteral("c3"), QStringLiteral("Summary"))};
}

// Two entries, so a library of size 2 after an import shows that this text replaced the three
// prompts of library().
const QString twoPrompts = QStringLiteral(R"([{"id":"x1","title":"Pasted"},{"id":"x2","title":"By mistake"}])");

// Lists plain files, hidden ones included, so a leftover dot file would show up in a comparison
// while a subfolder such as history does not. A folder that does not exist gives an empty list,
// which the cases expecting no copy rely on.
QStringList filesIn(const QString &folder, const QString &pattern = QStringLiteral("*"))
{
    QStringList names = QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
    // Sorts by character code, whatever order the directory listing uses. Expected lists must be
    // in this same order, hence the sort() calls on them in the tests.
    names.sort();
    return names;
}

// Returns the permission bits of a path, or -1 if it cannot be examined. The attribute is needed
// because the callers sit inside Q_OS_UNIX blocks and vanish on other platforms.
[[maybe_unused]] int modeOf(const QString &path)
{
#ifdef Q_OS_UNIX
    // The keyword struct is required, since stat is also the name of the function called next.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: a regular file
    // with st_mode 0100600 gives 0600.
    return int(status.st_mode & 07777);
#else
    Q_UNUSED(path);
    return 0;
#endif
}
}

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the test of the same name. The tests build their own fixture or temporary folder; what they
// share is process-wide: the umask and, for a while, TZ.
class TestPromptBackups : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test, so the mask is in force for the files made
    // later.
    void initTestCase();
    void importKeepsTheLibraryItReplaces_data();
    void importKeepsTheLibraryItReplaces();
    void fiveNewestImportCopiesStay();
    void noFileChangesUntilTheCopyIsKept();
    void filesAndFoldersArePrivate_data();
    void filesAndFoldersArePrivate();
    void copiesArePrunedByTheMomentTheyWereMade_data();
    void copiesArePrunedByTheMomentTheyWereMade();
    void importCopiesAcrossAClockSetBack();
    void aLinkedPromptFileIsKeptNotItsLink_data();
    void aLinkedPromptFileIsKeptNotItsLink();
    void copiesBesideTheFileJoinTheHistory();
};

void TestPromptBackups::initTestCase()
{
#ifdef Q_OS_UNIX
    // The usual mask, which lets others read new files: the store must not rely on a stricter one.
    ::umask(022);
#endif
}

void TestPromptBackups::importKeepsTheLibraryItReplaces_data()
{
    QTest::addColumn<QString>("before"); // "saved library", "unsaved edit", "empty library"
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("copyKept");

    QTest::newRow("a saved library, replaced") << QStringLiteral("saved library") << twoPrompts << true;
    QTest::newRow("an edit not saved yet, replaced") << QStringLiteral("unsaved edit") << twoPrompts << true;
    QTest::newRow("an empty library: nothing to keep") << QStringLiteral("empty library") << twoPrompts << false;
    // The text is a JSON object where an import takes an array, so the library stays and no copy
    // may appear.
    QTest::newRow("refused text: nothing replaced") << QStringLiteral("saved library") << QStringLiteral(R"({"id":"x"})") << false;
}

void TestPromptBackups::importKeepsTheLibraryItReplaces()
{
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(bool, copyKept);

    StoreFixture fixture(std::chrono::hours(1)); // changes reach the file only through the import's own save
    fixture.saveDelay = std::chrono::milliseconds(20); // what settling waits for
    fixture.load();
    if (before != QStringLiteral("empty library")) {
        // Puts the three prompts into the file through an import. The library is still empty at
        // this point, so this step leaves no copy that would disturb the count below.
        QVERIFY(QCoro::waitFor(fixture.store->importJson(QString::fromUtf8(promptdocument::encode(library())))));
        QCOMPARE(filesIn(fixture.home.path() + QStringLiteral("/support/lumarquill")), QStringList{QStringLiteral("prompts.json")});
    }
    // With a save delay of one hour this edit exists in memory alone. The copy must therefore come
    // from the library in memory, not from the bytes on disk.
    if (before == QStringLiteral("unsaved edit"))
        fixture.store->toggleFavorite(QStringLiteral("b2"));
    // Taken after the edit and before the import, so it is exactly what the import is about to
    // replace.
    const QList<Prompt> replaced = fixture.store->prompts();
    // The last argument is in microseconds: 250000 becomes ".250" in the expected file name below.
    fixture.now = stamp(2024, 3, 9, 15, 0, 0, 250000);

    // The result is dropped because one row is refused; what is on disk afterwards decides for
    // both outcomes.
    static_cast<void>(QCoro::waitFor(fixture.store->importJson(pasted)));
    const QString folder = fixture.historyFolder();
    const QString copy = folder + QStringLiteral("/prompts.before-import-2024-03-09T15-00-00.250Z.json");
    QCOMPARE(filesIn(folder, QStringLiteral("prompts.before-import-*")), copyKept ? QStringList{QFileInfo(copy).fileName()} : QStringList());
    if (copyKept) {
        QCOMPARE(readBytes(copy), promptdocument::encode(replaced));
        // The import writes the file itself, without waiting for the hour-long save delay.
        QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
        QCOMPARE(fixture.store->prompts().size(), 2);
        QVERIFY(fixture.logEntries().contains(QStringLiteral("INFO: The library before the import is kept as ") + copy));
    }
}

void TestPromptBackups::fiveNewestImportCopiesStay()
{
    StoreFixture fixture;
    fixture.load();
    // Replaces an empty library and so makes no copy; the seven imports in the loop then make
    // exactly seven.
    QVERIFY(QCoro::waitFor(fixture.store->importJson(QString::fromUtf8(promptdocument::encode(library())))));
    // Seven imports, each replacing the one before; the last two at the same moment (a second copy gets "-2").
    QStringList expected;
    for (int i = 0; i < 7; ++i) {
        // The seconds run 0, 1, 2, 3, 4, 5, 5, so the last two imports ask for the same file name.
        fixture.now = stamp(2024, 3, 9, 15, 0, std::min(i, 5), 0);
        // Must be read before the import, which replaces these prompts.
        const QByteArray replaced = promptdocument::encode(fixture.store->prompts());
        QVERIFY(QCoro::waitFor(fixture.store->importJson(QStringLiteral(R"([{"id":"import%1"}])").arg(i))));
        // For i = 6 this gives "...15-00-05.000Z-2.json"; for i = 5 the same moment without "-2".
        const QString name = QStringLiteral("prompts.before-import-2024-03-09T15-00-0%1.000Z%2.json").arg(std::min(i, 5)).arg(i == 6 ? QStringLiteral("-2") : QString());
        // Checked inside the loop because the first two copies are gone by the time it ends.
        QCOMPARE(readBytes(fixture.historyFolder() + u'/' + name), replaced);
        expected.append(name);
    }
    // Drops the names for i = 0 and 1, leaving seconds 2, 3, 4, 5 and the second copy of 5.
    expected = expected.mid(2);
    // Needed because '-' sorts before '.': "05.000Z-2.json" comes ahead of "05.000Z.json", the
    // reverse of the order they were made in.
    expected.sort();
    QCOMPARE(filesIn(fixture.historyFolder(), QStringLiteral("prompts.before-import-*")), expected);
}

void TestPromptBackups::noFileChangesUntilTheCopyIsKept()
{
    StoreFixture fixture;
    fixture.load();
    QVERIFY(QCoro::waitFor(fixture.store->importJson(QString::fromUtf8(promptdocument::encode(library())))));
    const QByteArray saved = readBytes(fixture.promptFile());

    // From here until heal() writes fail with this message, so neither the copy nor the prompt
    // file can be written.
    fixture.disk.fail(QStringLiteral("No space left on device"));
    QVERIFY(QCoro::waitFor(fixture.store->importJson(twoPrompts)));
    // The import itself is unchanged: the library is replaced in memory, the file still holds the old one.
    QCOMPARE(fixture.store->prompts().size(), 2);
    QCOMPARE(readBytes(fixture.promptFile()), saved);
    // A failed save must not leave a partial or temporary file beside the prompt file either.
    QCOMPARE(filesIn(QFileInfo(fixture.promptFile()).path()), QStringList{QStringLiteral("prompts.json")});
    // A second import meanwhile: the copy to keep is still the library the file holds.
    QVERIFY(QCoro::waitFor(fixture.store->importJson(QStringLiteral(R"([{"id":"y"}])"))));

    fixture.disk.heal();
    // An ordinary edit starts the next save, which has to make the copy still owed before it
    // overwrites the file.
    fixture.store->toggleFavorite(QStringLiteral("y"));
    QVERIFY(fixture.saves->wait(2000));
    const QStringList copies = filesIn(fixture.historyFolder(), QStringLiteral("prompts.before-import-*"));
    // Two imports were made, yet one copy results: the two-prompt library between them did not
    // reach the file, so the copy holds the three prompts from before both.
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readBytes(fixture.historyFolder() + u'/' + copies.first()), saved);
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
}

void TestPromptBackups::filesAndFoldersArePrivate_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QVariantMap>("modes"); // below the home folder: the mode each must have

    // Builds the path-to-mode map for a row. The modes are octal literals kept as ints, and the
    // test turns them back into octal text.
    const auto modes = [](std::initializer_list<std::pair<const char *, int>> entries) {
        QVariantMap map;
        for (const auto &[path, mode] : entries)
            map.insert(QString::fromLatin1(path), mode);
        return map;
    };
    QTest::newRow("a new prompt file and its folders")
        << QStringLiteral("new") << modes({{"/support", 0700}, {"/support/lumarquill", 0700}, {"/support/lumarquill/prompts.json", 0600}});
    // The folder was there before the store ran and keeps its 0755; the file is written anew and
    // must become 0600.
    QTest::newRow("a prompt file others could read")
        << QStringLiteral("open to others") << modes({{"/support/lumarquill", 0755}, {"/support/lumarquill/prompts.json", 0600}});
    // The six-digit fraction comes from the fixture's own clock, which this test does not change.
    // The file kept aside and the new prompt file must both be private.
    QTest::newRow("an unreadable file kept aside") << QStringLiteral("unreadable")
                                                  << modes({{"/support/lumarquill/history", 0700},
                                                            {"/support/lumarquill/history/prompts.unreadable-2024-03-09T14-05-31.123456Z.json", 0600},
                                                            {"/support/lumarquill/prompts.json", 0600}});
    QTest::newRow("the library before an import")
        << QStringLiteral("import") << modes({{"/support/lumarquill/history", 0700},
                                     {"/support/lumarquill/history/prompts.before-import-2024-03-09T14-05-31.123456Z.json", 0600}});
    // A sync client that carries the folder makes its files and folders with its own modes (0644 and 0755 here).
    QTest::newRow("a conflict copy merged and moved into a history folder the sync client made")
        << QStringLiteral("conflict")
        << modes({ { "/support/lumarquill/history", 0700 },
               { "/support/lumarquill/history/prompts.conflict-2024-03-09T14-05-31.123456Z.json", 0600 } });
    // These copies exist before the store starts and are not rewritten by it, so their modes must
    // be tightened in place.
    QTest::newRow("a history folder and copies a sync client made")
        << QStringLiteral("synced history")
        << modes({ { "/support/lumarquill/history", 0700 },
               { "/support/lumarquill/history/prompts.before-merge-2024-03-01T10-00-00.000Z.json", 0600 },
               { "/support/lumarquill/history/prompts.conflict-2024-03-02T10-00-00.000Z.json", 0600 } });
    QTest::newRow("a copy kept beside the file, moved into the history")
        << QStringLiteral("beside")
        << modes({ { "/support/lumarquill/history", 0700 },
               { "/support/lumarquill/history/prompts.before-merge-2024-03-01T10-00-00.000Z.json", 0600 } });
    // The export creates three levels of folders, and the outer ones must be private too, not just
    // the innermost.
    QTest::newRow("an export and its folders")
        << QStringLiteral("export")
        << modes({{"/Downloads", 0700}, {"/Downloads/Lumarquill", 0700}, {"/Downloads/Lumarquill/exports", 0700},
                  {"/Downloads/Lumarquill/exports/prompts-2024-03-09T14-05-31.123456.json", 0600}});
}

void TestPromptBackups::filesAndFoldersArePrivate()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, scenario);
    QFETCH(QVariantMap, modes);

    StoreFixture fixture;
    const QByteArray open = promptdocument::encode(library());
    if (scenario == QStringLiteral("open to others") || scenario == QStringLiteral("import")) {
        QVERIFY(writeBytes(fixture.promptFile(), open));
        // Sets 0644 explicitly, so the starting point does not depend on how the helper creates
        // files.
        QVERIFY(QFile::setPermissions(fixture.promptFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(modeOf(QFileInfo(fixture.promptFile()).path()), 0755); // made by the test under the usual mask
    }
    // One byte short of the full document is enough for the file to count as unreadable at load.
    if (scenario == QStringLiteral("unreadable"))
        QVERIFY(writeBytes(fixture.promptFile(), open.chopped(1)));
    const QString folder = QFileInfo(fixture.promptFile()).path();
    const QString conflict = folder + QStringLiteral("/prompts.sync-conflict-20240309-140531-LAPTOP7.json");
    // Has to be in place before load(), as this case is about what the store finds when it starts.
    // The 0755 check proves the folder really begins open to others.
    if (scenario == QStringLiteral("synced history")) {
        QVERIFY(writeBytes(fixture.historyFolder() + QStringLiteral("/prompts.before-merge-2024-03-01T10-00-00.000Z.json"), open));
        QVERIFY(writeBytes(fixture.historyFolder() + QStringLiteral("/prompts.conflict-2024-03-02T10-00-00.000Z.json"), open));
        QCOMPARE(modeOf(fixture.historyFolder()), 0755);
    }
    // Also before load(), since copies beside the file are moved into the history at the start.
    if (scenario == QStringLiteral("beside"))
        QVERIFY(writeBytes(folder + QStringLiteral("/prompts.before-merge-2024-03-01T10-00-00.000Z.json"), open));
    fixture.load();
    if (scenario == QStringLiteral("conflict")) {
        // While the program runs (its folder watched once it has saved), the sync client makes the history folder,
        // then sets a conflict copy beside the file.
        fixture.store->addPrompt(makePrompt(QStringLiteral("n"), QStringLiteral("New")));
        // The new prompt must be saved before the conflict copy arrives, because the folder is
        // watched only after a save.
        fixture.settle();
        QVERIFY(QDir().mkpath(fixture.historyFolder()));
        QCOMPARE(modeOf(fixture.historyFolder()), 0755);
        QVERIFY(writeBytes(conflict, promptdocument::encode({ makePrompt(QStringLiteral("e"), QStringLiteral("From there")) })));
        // Keeps the event loop running while it waits, so the watcher can report the copy and the
        // merge can move it away.
        QTRY_VERIFY(!QFileInfo::exists(conflict));
    }

    if (scenario == QStringLiteral("import"))
        QVERIFY(QCoro::waitFor(fixture.store->importJson(twoPrompts)));
    else if (scenario == QStringLiteral("export"))
        QVERIFY(QCoro::waitFor(fixture.store->exportJson()).filePath);
    else
        fixture.store->addPrompt(makePrompt(QStringLiteral("n"), QStringLiteral("New")));
    // Lets pending saves finish before the modes are read.
    fixture.settle();

    for (auto it = modes.cbegin(); it != modes.cend(); ++it) {
        const QString path = fixture.home.path() + it.key();
        QVERIFY2(QFileInfo::exists(path), qPrintable(it.key()));
        // Compared as octal text so that a failure reads as 644 against 600 rather than as decimal
        // numbers.
        QCOMPARE(QString::number(modeOf(path), 8), QString::number(it.value().toInt(), 8));
    }
#else
    QSKIP("POSIX modes");
#endif
}

void TestPromptBackups::copiesArePrunedByTheMomentTheyWereMade_data()
{
    QTest::addColumn<QByteArray>("zone"); // the machine's time zone
    QTest::addColumn<QStringList>("copies"); // of kind "before-merge", below: the stamp and what follows it
    QTest::addColumn<QString>("justMade");
    // How many dated copies of the kind may stay.
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("remaining");

    // The copies are listed out of order, so neither their position nor the order of creation can
    // decide; 09:00 is the oldest and goes.
    QTest::newRow("the oldest go") << QByteArray("UTC")
                                   << QStringList{u"2024-03-09T10-00-00.000Z"_s, u"2024-03-09T11-00-00.000Z"_s, u"2024-03-09T09-00-00.000Z"_s}
                                   << QString() << 2 << QStringList{u"2024-03-09T10-00-00.000Z"_s, u"2024-03-09T11-00-00.000Z"_s};
    // With one place left the plain name goes and "-2" stays, although "-2" sorts first by name.
    QTest::newRow("a second copy of one moment is the newer")
        << QByteArray("UTC") << QStringList{u"2024-03-09T10-00-00.000Z"_s, u"2024-03-09T10-00-00.000Z-2"_s} << QString() << 1
        << QStringList{u"2024-03-09T10-00-00.000Z-2"_s};
    // Named in local time by an earlier version, an hour ahead of UTC here: 23:30 there was 22:30 in UTC, before
    // the copy named 22:45Z.
    QTest::newRow("an older local name is read in the machine's zone")
        << QByteArray("Europe/Berlin") << QStringList{u"2024-03-09T23-30-00.000"_s, u"2024-03-09T22-45-00.000Z"_s} << QString() << 1
        << QStringList{u"2024-03-09T22-45-00.000Z"_s};
    // Names without Z are still dated, with or without a "-2" ending. Of the three, January 1 is
    // the oldest and is removed.
    QTest::newRow("older local names go first") << QByteArray("UTC")
                                                << QStringList{u"2024-01-01T00-00-00.000"_s, u"2024-01-02T00-00-00.000-2"_s,
                                                               u"2024-03-09T10-00-00.000Z"_s}
                                                << QString() << 2 << QStringList{u"2024-01-02T00-00-00.000-2"_s, u"2024-03-09T10-00-00.000Z"_s};
    // A clock set back makes the copy just made look oldest; it is the one the notice names.
    QTest::newRow("the copy just made stays")
        << QByteArray("UTC") << QStringList{u"2024-03-09T10-00-00.000Z"_s, u"2024-03-09T11-00-00.000Z"_s, u"2024-03-09T09-00-00.000Z"_s}
        << u"2024-03-09T09-00-00.000Z"_s << 2 << QStringList{u"2024-03-09T09-00-00.000Z"_s, u"2024-03-09T11-00-00.000Z"_s};
    // Even with keep at 0 a name without a date stays; the dated copy is the one removed.
    QTest::newRow("names that tell no moment are left alone")
        << QByteArray("UTC") << QStringList{u"mine"_s, u"2024-03-09T10-00-00.000Z"_s} << QString() << 0 << QStringList{u"mine"_s};
}

void TestPromptBackups::copiesArePrunedByTheMomentTheyWereMade()
{
    QFETCH(QByteArray, zone);
    QFETCH(QStringList, copies);
    QFETCH(QString, justMade);
    QFETCH(int, keep);
    QFETCH(QStringList, remaining);
#ifdef Q_OS_WIN
    if (zone != "UTC")
        QSKIP("the time zone comes from the system on Windows, not from TZ");
#endif
    // TZ belongs to the whole process, so the old value is remembered and put back after the
    // pruning.
    const QByteArray zoneBefore = qgetenv("TZ");
    qputenv("TZ", zone);
    QTemporaryDir home;
    const QString path = home.path() + QStringLiteral("/prompts.json");
    const auto nameOf = [](const QString &copy) -> QString { return QStringLiteral("prompts.before-merge-") + copy + QStringLiteral(".json"); };
    for (const QString &copy : copies)
        QVERIFY(writeBytes(home.path() + u'/' + nameOf(copy), "[]"));
    // Copies of another kind are not counted.
    QVERIFY(writeBytes(home.path() + QStringLiteral("/prompts.before-import-2020-01-01T00-00-00.000Z.json"), "[]"));

    // An empty justMade passes an empty path, meaning that no copy is protected; otherwise the
    // full path of that copy is given.
    promptfile::pruneCopies(path, QStringLiteral("before-merge"), keep, justMade.isEmpty() ? QString() : home.path() + u'/' + nameOf(justMade));
    // Put back before the comparisons, since a failing QCOMPARE returns from the function at once.
    qputenv("TZ", zoneBefore);
    QStringList expected;
    for (const QString &copy : remaining)
        expected.append(nameOf(copy));
    expected.sort();
    QCOMPARE(filesIn(home.path(), QStringLiteral("prompts.before-merge-*")), expected);
    // The copy from 2020 is older than those above but of another kind, so it must survive.
    QCOMPARE(filesIn(home.path(), QStringLiteral("prompts.before-import-*")).size(), 1);
}

void TestPromptBackups::importCopiesAcrossAClockSetBack()
{
    // Daylight saving ends during a day of imports: the local clock goes back an hour, the moments go on.
    Timestamp utcNow = *Timestamp::fromFields(2024, 10, 27, 0, 0, 0, 0, true);
    StoreFixture fixture;
    // Captures by reference, so assigning utcNow in the loop moves the store's clock. utcNow is
    // declared before the fixture and therefore outlives it.
    fixture.utcClock = [&utcNow] { return utcNow; };
    // Comes after the clock is set and before load(), so that the store under test is built with
    // this clock.
    fixture.recreate();
    fixture.load();
    QVERIFY(QCoro::waitFor(fixture.store->importJson(QString::fromUtf8(promptdocument::encode(library())))));
    const QString folder = fixture.historyFolder();
    QStringList made;
    for (int i = 0; i < 7; ++i) {
        utcNow = *Timestamp::fromFields(2024, 10, 27, 0, 5 * i, 0, 0, true);
        // The local clock reads 2:30, 2:40, 2:50, then 1:30, 1:40, 1:50 and 1:30 again. Names or
        // pruning based on it would mix up the order, while the UTC clock advances five minutes a
        // step.
        fixture.now = stamp(2024, 10, 27, i < 3 ? 2 : 1, 30 + 10 * i % 30, 0);
        QVERIFY(QCoro::waitFor(fixture.store->importJson(QStringLiteral(R"([{"id":"import%1"}])").arg(i))));
        // Pads the minute to two digits, from "00" and "05" up to "30".
        made.append(QStringLiteral("prompts.before-import-2024-10-27T00-%1-00.000Z.json").arg(5 * i, 2, 10, QLatin1Char(u'0')));
        // Fails at once if an import prunes the copy it has just made.
        QVERIFY2(QFileInfo::exists(folder + u'/' + made.last()), qPrintable(made.last()));
    }
    // The two oldest are gone. No sort is needed: with fixed-width UTC stamps the order of making
    // is also the order of names.
    QCOMPARE(filesIn(folder, QStringLiteral("prompts.before-import-*")), made.mid(2));
}

void TestPromptBackups::aLinkedPromptFileIsKeptNotItsLink_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file that could not be read") << QStringLiteral("unreadable");
    QTest::newRow("a file another program changed, before the merge") << QStringLiteral("before-merge");
}

void TestPromptBackups::aLinkedPromptFileIsKeptNotItsLink()
{
    // The prompt file may be a link into a synced folder. The copy kept must hold what the file named held; the
    // link stays a link, and the file it names is the library.
    QFETCH(QString, kind);
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut on Windows, not a symbolic link");
#endif
    QTemporaryDir home;
    const QString target = home.path() + QStringLiteral("/Sync/prompts.json");
    const QString path = home.path() + QStringLiteral("/lumarquill/prompts.json");
    // Either JSON cut off in the middle, which cannot be parsed, or a valid library of one prompt
    // that differs from the three written later.
    const QByteArray before = kind == QStringLiteral("unreadable") ? QByteArray(R"([{"id":"a1","title":)")
                                                                  : promptdocument::encode(library().mid(0, 1));
    QVERIFY(writeBytes(target, before));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // The first argument is the file pointed to, the second the link created.
    QVERIFY(QFile::link(target, path));

    PromptFileWriter writer;
    const Timestamp now = stamp(2024, 3, 9, 14, 0, 0);
    // Gives the writer the fingerprint of the file as it stands, before the write that replaces
    // it.
    writer.setKnownFile(promptfile::read(path, now).fingerprint);
    // These calls copy nothing yet; they mark what the next write() has to keep first.
    if (kind == QStringLiteral("unreadable"))
        writer.keepAsideBeforeNextWrite(path);
    else
        writer.keepBeforeMergeOnNextWrite();
    const PromptFileWriter::Result result = writer.write(path, library(), 1, 0, now);
    QVERIFY2(result.written, qPrintable(result.error.value_or(QString())));
    // The two kinds of copy are reported in separate fields of the result.
    const std::optional<QString> kept = kind == QStringLiteral("unreadable") ? result.keptAsideAs : result.keptBeforeMergeAs;
    QVERIFY(kept);
    // The history folder belongs beside the link, under lumarquill, not beside the target in the
    // synced folder.
    QCOMPARE(QFileInfo(*kept).path(), QFileInfo(path).path() + QStringLiteral("/history"));
    QCOMPARE(readBytes(*kept), before);
    // Replacing the path itself, as a rename onto it would, turns the link into a plain file and
    // fails here.
    QVERIFY(QFileInfo(path).isSymLink());
    // Read through the target's own path, which shows that the new library went through the link.
    QCOMPARE(readBytes(target), promptdocument::encode(library()));
}

void TestPromptBackups::copiesBesideTheFileJoinTheHistory()
{
    // An earlier version kept its copies beside the file; they join the history folder at the next start, newest
    // first whatever their kind, and what is not a copy of the library stays where it is.
    StoreFixture fixture;
    const QString folder = QFileInfo(fixture.promptFile()).path();
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(library())));
    // Deliberately not in order of time: the newest is the last entry, from March 2, and the
    // oldest the middle one, from February 1.
    const QStringList adopted{QStringLiteral("prompts.before-import-2024-03-01T10-00-00.000Z.json"),
                              QStringLiteral("prompts.unreadable-2024-02-01T10-00-00.000.json"), // local time, as before UTC names
                              QStringLiteral("prompts.before-merge-2024-03-02T10-00-00.000Z-2.json")};
    // Three near misses: no kind or moment in the name, a copy of a different file, and a known
    // kind followed by something that is not a date.
    const QStringList staying{QStringLiteral("prompts.json.bak"), QStringLiteral("usage.unreadable-2024-03-01T10-00-00.000Z.json"),
                              QStringLiteral("prompts.before-import-yesterday.json")};
    // Writes each file's own name as its content. The text is ASCII, so the size in bytes equals
    // the length of the name, which the last check uses.
    for (const QString &name : adopted + staying)
        QVERIFY(writeBytes(folder + u'/' + name, name.toUtf8()));
    fixture.load();

    QStringList besideNow = staying;
    besideNow.append(QStringLiteral("prompts.json"));
    besideNow.sort();
    QCOMPARE(filesIn(folder), besideNow);
    QStringList inHistory = adopted;
    inHistory.sort();
    QCOMPARE(filesIn(fixture.historyFolder()), inHistory);
#ifdef Q_OS_UNIX
    QCOMPARE(modeOf(fixture.historyFolder()), 0700);
#endif
    const std::vector<promptfile::KeptCopy> listed = promptfile::listKeptCopies(fixture.promptFile());
    // Comes before the indexing below, which would read past the end of a shorter list.
    QCOMPARE(listed.size(), size_t(3));
    // Newest first across the kinds: March 2, March 1, then February 1, whose name is in local
    // time.
    QCOMPARE(QFileInfo(listed[0].filePath).fileName(), adopted[2]);
    QCOMPARE(listed[0].kind, QStringLiteral("before-merge"));
    QCOMPARE(listed[1].kind, QStringLiteral("before-import"));
    QCOMPARE(listed[2].kind, QStringLiteral("unreadable"));
    QCOMPARE(listed[2].size, adopted[1].size());
}

// Supplies main() with a QCoreApplication, enough for event loops and timers without a display.
// The moc output is included after it because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestPromptBackups)
#include "tst_promptbackups.moc"
