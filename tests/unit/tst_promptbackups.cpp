// What the store keeps beside the prompt file (the library an import replaced, an unreadable file) and that
// every file and folder it makes is private to the user.
#include "storetesthelpers.h"

#include <QMap>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace storetest;

namespace
{
// b2 is the prompt the unsaved-edit case toggles, so that id must stay. Three prompts here against
// two in twoPrompts let a size check tell which library the store holds.
QList<Prompt> library()
{
    return {makePrompt(QStringLiteral("a1"), QStringLiteral("写作助手"), {QStringLiteral("写作")}, true),
            makePrompt(QStringLiteral("b2"), QStringLiteral("Code review"), {QStringLiteral("dev")}),
            makePrompt(QStringLiteral("c3"), QStringLiteral("Summary"))};
}

const QString twoPrompts = QStringLiteral(R"([{"id":"x1","title":"Pasted"},{"id":"x2","title":"By mistake"}])");

// QDir::Hidden brings dot files into the list, so a leftover with such a name fails an exact
// comparison too. A missing folder gives an empty list. The names are sorted, so an expected list
// must be sorted the same way.
QStringList filesIn(const QString &folder, const QString &pattern = QStringLiteral("*"))
{
    QStringList names = QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// The mask drops the file type and keeps the permission bits: 0100600 becomes 0600. A path that
// cannot be examined gives -1, which matches no expected mode.
int modeOf(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
#else
    Q_UNUSED(path);
    return 0;
#endif
}
}

// Each test builds its own StoreFixture and works on a home folder below it. The time in the name
// of a kept copy comes from fixture.now, so the tests can spell out the whole file name.
class TestPromptBackups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importKeepsTheLibraryItReplaces_data();
    void importKeepsTheLibraryItReplaces();
    void fiveNewestImportCopiesStay();
    void noFileChangesUntilTheCopyIsKept();
    void filesAndFoldersArePrivate_data();
    void filesAndFoldersArePrivate();
};

// Runs once before the other tests, and the mask holds for the whole process. Under 022 a file
// asked for with 0666 gets 0644 and a folder asked for with 0777 gets 0755, so a 0600 or 0700
// found later cannot come from the mask.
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
    // The text is a single object and not an array of prompts. Such an import must leave no copy
    // behind, since it replaces nothing.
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
    // The library goes in through an import over an empty store. The folder then holds
    // prompts.json alone, which shows that this first import kept no copy.
    if (before != QStringLiteral("empty library")) {
        QVERIFY(QCoro::waitFor(fixture.store->importJson(QString::fromUtf8(promptdocument::encode(library())))));
        QCOMPARE(filesIn(fixture.home.path() + QStringLiteral("/support/lumarquill")), QStringList{QStringLiteral("prompts.json")});
    }
    // With a save delay of an hour the toggle stays in memory, so the list and the file now
    // differ. The copy must hold the list with the toggle, not the older file.
    if (before == QStringLiteral("unsaved edit"))
        fixture.store->toggleFavorite(QStringLiteral("b2"));
    // Taken before the import, because afterwards the store holds the new list. This value keeps
    // the old records to compare the copy with.
    const QList<Prompt> replaced = fixture.store->prompts();
    // The time is set just before the import under test. 250000 microseconds appear as ".250" in
    // the name, and the colons of the time as hyphens.
    fixture.now = stamp(2024, 3, 9, 15, 0, 0, 250000);

    // The result is dropped because one row passes refused text; the files decide below for every
    // row.
    static_cast<void>(QCoro::waitFor(fixture.store->importJson(pasted)));
    const QString folder = QFileInfo(fixture.promptFile()).path();
    const QString copy = folder + QStringLiteral("/prompts.before-import-2024-03-09T15-00-00.250.json");
    // The whole list of matching names is compared, so a second copy fails as surely as a missing
    // one.
    QCOMPARE(filesIn(folder, QStringLiteral("prompts.before-import-*")), copyKept ? QStringList{QFileInfo(copy).fileName()} : QStringList());
    if (copyKept) {
        QCOMPARE(readBytes(copy), promptdocument::encode(replaced));
        QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
        QCOMPARE(fixture.store->prompts().size(), 2);
        QVERIFY(fixture.logEntries().contains(QStringLiteral("INFO: The library before the import is kept as ") + copy));
    }
}

void TestPromptBackups::fiveNewestImportCopiesStay()
{
    StoreFixture fixture;
    fixture.load();
    // This import replaces an empty library and keeps no copy, so it does not count among the
    // seven below.
    QVERIFY(QCoro::waitFor(fixture.store->importJson(QString::fromUtf8(promptdocument::encode(library())))));
    // Seven imports, each replacing the one before; the last two at the same moment (a second copy gets "-2").
    QStringList expected;
    for (int i = 0; i < 7; ++i) {
        // The seconds run 0, 1, 2, 3, 4, 5, 5, so the last two imports ask for the same file name.
        fixture.now = stamp(2024, 3, 9, 15, 0, std::min(i, 5), 0);
        const QByteArray replaced = promptdocument::encode(fixture.store->prompts());
        QVERIFY(QCoro::waitFor(fixture.store->importJson(QStringLiteral(R"([{"id":"import%1"}])").arg(i))));
        // For i = 3 the name ends in "15-00-03.000.json", for i = 6 in "15-00-05.000-2.json".
        const QString name = QStringLiteral("prompts.before-import-2024-03-09T15-00-0%1.000%2.json").arg(std::min(i, 5)).arg(i == 6 ? QStringLiteral("-2") : QString());
        // Read right after its own import, since the two oldest copies are gone by the end of the
        // loop.
        QCOMPARE(readBytes(QFileInfo(fixture.promptFile()).path() + u'/' + name), replaced);
        expected.append(name);
    }
    // Seven names less the first two leaves those of seconds 2, 3, 4, 5 and the second 5.
    expected = expected.mid(2);
    // Needed although the names were added in order of time: "-" sorts before ".", so
    // "05.000-2.json" comes before "05.000.json".
    expected.sort();
    QCOMPARE(filesIn(QFileInfo(fixture.promptFile()).path(), QStringLiteral("prompts.before-import-*")), expected);
}

void TestPromptBackups::noFileChangesUntilTheCopyIsKept()
{
    StoreFixture fixture;
    fixture.load();
    QVERIFY(QCoro::waitFor(fixture.store->importJson(QString::fromUtf8(promptdocument::encode(library())))));
    const QByteArray saved = readBytes(fixture.promptFile());

    // From here until heal() the store cannot write. The order it must keep is copy first, prompt
    // file second: without the copy, the old library in the file must stay.
    fixture.disk.fail(QStringLiteral("No space left on device"));
    QVERIFY(QCoro::waitFor(fixture.store->importJson(twoPrompts)));
    // The import itself is unchanged: the library is replaced in memory, the file still holds the old one.
    QCOMPARE(fixture.store->prompts().size(), 2);
    QCOMPARE(readBytes(fixture.promptFile()), saved);
    // Hidden files are listed too, so this also rules out a partly written copy left in the
    // folder.
    QCOMPARE(filesIn(QFileInfo(fixture.promptFile()).path()), QStringList{QStringLiteral("prompts.json")});
    // A second import meanwhile: the copy to keep is still the library the file holds.
    QVERIFY(QCoro::waitFor(fixture.store->importJson(QStringLiteral(R"([{"id":"y"}])"))));

    fixture.disk.heal();
    // An edit is what starts the next save. The id must be that of the prompt from the second
    // import, as toggling an unknown id saves nothing.
    fixture.store->toggleFavorite(QStringLiteral("y"));
    QVERIFY(fixture.saves->wait(2000));
    const QStringList copies = filesIn(QFileInfo(fixture.promptFile()).path(), QStringLiteral("prompts.before-import-*"));
    // Two imports took place, yet one copy is kept: twoPrompts never reached the file, so the only
    // library to keep is the one in saved.
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readBytes(QFileInfo(fixture.promptFile()).path() + u'/' + copies.first()), saved);
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
}

void TestPromptBackups::filesAndFoldersArePrivate_data()
{
    QTest::addColumn<QString>("scenario");
    // The keys start with a slash because the test appends them to the home path as they are. A
    // QVariantMap is ordered by key, so a folder is checked before what lies in it.
    QTest::addColumn<QVariantMap>("modes"); // below the home folder: the mode each must have

    const auto modes = [](std::initializer_list<std::pair<const char *, int>> entries) {
        QVariantMap map;
        for (const auto &[path, mode] : entries)
            map.insert(QString::fromLatin1(path), mode);
        return map;
    };
    QTest::newRow("a new prompt file and its folders")
        << QStringLiteral("new") << modes({{"/support", 0700}, {"/support/lumarquill", 0700}, {"/support/lumarquill/prompts.json", 0600}});
    // The test makes this folder itself, and it keeps its 0755; the file starts as 0644 and must
    // be 0600 after the save.
    QTest::newRow("a prompt file others could read")
        << QStringLiteral("open to others") << modes({{"/support/lumarquill", 0755}, {"/support/lumarquill/prompts.json", 0600}});
    QTest::newRow("an unreadable file kept aside") << QStringLiteral("unreadable")
                                                  << modes({{"/support/lumarquill/prompts.unreadable-2024-03-09T14-05-31.123456.json", 0600},
                                                            {"/support/lumarquill/prompts.json", 0600}});
    // The prompt file starts as 0644 here, so the copy must not take over the mode of the file it
    // stands for.
    QTest::newRow("the library before an import")
        << QStringLiteral("import") << modes({{"/support/lumarquill/prompts.before-import-2024-03-09T14-05-31.123456.json", 0600}});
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
        QVERIFY(QFile::setPermissions(fixture.promptFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        // Checks the starting point: had the folder been private already, the row that expects
        // 0755 would prove nothing.
        QCOMPARE(modeOf(QFileInfo(fixture.promptFile()).path()), 0755); // made by the test under the usual mask
    }
    // One byte short, which load() is expected to treat as unreadable and put aside under the time
    // of the fixture.
    if (scenario == QStringLiteral("unreadable"))
        QVERIFY(writeBytes(fixture.promptFile(), open.chopped(1)));
    fixture.load();

    // Each scenario does the one thing that makes its files. The others add a prompt, because it
    // takes a save to write prompts.json.
    if (scenario == QStringLiteral("import"))
        QVERIFY(QCoro::waitFor(fixture.store->importJson(twoPrompts)));
    else if (scenario == QStringLiteral("export"))
        QVERIFY(QCoro::waitFor(fixture.store->exportJson()).filePath);
    else
        fixture.store->addPrompt(makePrompt(QStringLiteral("n"), QStringLiteral("New")));
    // Lets the pending save finish, or the modes would be read before the file is written.
    fixture.settle();

    for (auto it = modes.cbegin(); it != modes.cend(); ++it) {
        const QString path = fixture.home.path() + it.key();
        QVERIFY2(QFileInfo::exists(path), qPrintable(it.key()));
        // Compared as octal text, so a failure shows 644 and 600 rather than 420 and 384.
        QCOMPARE(QString::number(modeOf(path), 8), QString::number(it.value().toInt(), 8));
    }
#else
    QSKIP("POSIX modes");
#endif
}

QTEST_GUILESS_MAIN(TestPromptBackups)
#include "tst_promptbackups.moc"
