/*
 * Checks the platform helpers one at a time: version strings, the settings store, the Windows path
 * of the prompt file, private file modes, the escaping of control characters and the match of a
 * signer with a pinned publisher. Most checks are a table filled by a _data method and a method of
 * the same name that runs once for each row. The settings tests work on a real QSettings file, and
 * settingsFileIsPrivate deletes its folder, so that test first makes sure the path lies under
 * XDG_CONFIG_HOME.
 */
#include "filemode.h"

#include "platform/appversion.h"
#include "platform/codesignature.h"
#include "platform/controlescape.h"
#include "platform/platform.h"
#include "platform/privatefiles.h"
#include "platform/settingsstore.h"
#include "store/promptstore.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace lumarquill;

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds a table by the name of its test with _data added, so both slots of a pair must
    // be renamed together.
    void versionSplitsAtFirstPlus_data();
    void versionSplitsAtFirstPlus();
    void builtInVersionDefaults();
    void settingsStoreRoundTrip();
    void windowsPromptFileInRoamingAppData_data();
    void windowsPromptFileInRoamingAppData();
    void settingsFileIsPrivate_data();
    void settingsFileIsPrivate();
    void privateFolders();
    void restrictLeavesLinksAlone();
    void escapeControls_data();
    void escapeControls();
    void signerIsThePinnedPublisher_data();
    void signerIsThePinnedPublisher();
};

void TestPlatform::versionSplitsAtFirstPlus_data()
{
    QTest::addColumn<QString>("productVersion");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("buildNumber");
    QTest::newRow("default") << QStringLiteral("1.0.0+1") << QStringLiteral("1.0.0") << QStringLiteral("1");
    // Only the first plus divides: 0.9.5+7+x gives version 0.9.5 and build number 7+x, with the
    // second plus kept.
    QTest::newRow("two plus signs") << QStringLiteral("0.9.5+7+x") << QStringLiteral("0.9.5") << QStringLiteral("7+x");
    QTest::newRow("no build number") << QStringLiteral("2.1.0") << QStringLiteral("2.1.0") << QString();
    // A plus with nothing behind it gives the same result as no plus. QCOMPARE takes a null and an
    // empty QString as equal, so either will do for the build number.
    QTest::newRow("empty build number") << QStringLiteral("2.1.0+") << QStringLiteral("2.1.0") << QString();
}

void TestPlatform::versionSplitsAtFirstPlus()
{
    QFETCH(QString, productVersion);
    QFETCH(QString, version);
    QFETCH(QString, buildNumber);
    const AppVersionInfo info = AppVersionInfo::fromProductVersion(productVersion);
    QCOMPARE(info.version, version);
    QCOMPARE(info.buildNumber, buildNumber);
}

void TestPlatform::builtInVersionDefaults()
{
    // The test suite is built with the default version options.
    const AppVersionInfo info = BuiltInAppVersion().current();
    // QStringLiteral accepts nothing but a string literal, so both macros must expand to quoted
    // text; a bare 1.0.0 would not compile.
    QCOMPARE(info.version, QStringLiteral(LUMARQUILL_TEST_EXPECTED_VERSION));
    QCOMPARE(info.buildNumber, QStringLiteral(LUMARQUILL_TEST_EXPECTED_BUILD));
}

void TestPlatform::settingsStoreRoundTrip()
{
    QSettingsStore store;
    const QString key = QStringLiteral("i18n.locale");
    // The key must be absent at the start, so a value left by an earlier run fails here; the
    // removal at the end leaves the key absent again.
    QCOMPARE(store.value(key), std::nullopt);
    QVERIFY(store.setValue(key, QStringLiteral("zh")));
    // Read through a second store object, so that a value held only inside the first one would not
    // pass.
    QCOMPARE(QSettingsStore().value(key), std::optional(QStringLiteral("zh")));
    QVERIFY(store.remove(key));
    QCOMPARE(QSettingsStore().value(key), std::nullopt);
}

void TestPlatform::windowsPromptFileInRoamingAppData_data()
{
    // A value streamed into a row must have exactly the type of its column, which is why the rows
    // spell out std::optional<QString>.
    QTest::addColumn<std::optional<QString>>("roamingAppData");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("product");
    QTest::addColumn<std::optional<QString>>("promptFile");

    const QString roaming = QStringLiteral("C:/Users/Ann/AppData/Roaming");
    // Company and product differ here, so a swap of the two folders shows; the next row, with
    // equal names, could not reveal it.
    QTest::newRow("company, then product") << std::optional(roaming) << QStringLiteral("Acme Ltd") << QStringLiteral("Quill")
                                           << std::optional<QString>(roaming + QStringLiteral("/Acme Ltd/Quill/lumarquill/prompts.json"));
    QTest::newRow("this build's names") << std::optional(roaming) << QStringLiteral("Lumarquill") << QStringLiteral("Lumarquill")
                                        << std::optional<QString>(roaming + QStringLiteral("/Lumarquill/Lumarquill/lumarquill/prompts.json"));
    QTest::newRow("no roaming folder") << std::optional<QString>() << QStringLiteral("Lumarquill") << QStringLiteral("Lumarquill")
                                       << std::optional<QString>();
    // An empty answer counts as no folder. Joined like any other it would give
    // /Lumarquill/Lumarquill/lumarquill/prompts.json, a path from the root.
    QTest::newRow("empty roaming folder") << std::optional(QString()) << QStringLiteral("Lumarquill") << QStringLiteral("Lumarquill")
                                          << std::optional<QString>();
}

void TestPlatform::windowsPromptFileInRoamingAppData()
{
    // The shell's lookup is faked; the composition and the store's path on top of it are the real ones.
    QFETCH(std::optional<QString>, roamingAppData);
    QFETCH(QString, company);
    QFETCH(QString, product);
    QFETCH(std::optional<QString>, promptFile);
    // The store gets a pointer to this object, so it is declared first and outlives the store.
    WindowsKnownFolders folders([roamingAppData] { return roamingAppData; }, company, product);
    const PromptStore store(PromptStore::Dependencies{.folders = &folders});
    QCOMPARE(store.promptFilePath(), promptFile);
    // The other folders stay those of QStandardPaths.
    QCOMPARE(folders.documents(), StandardKnownFolders().documents());
}

void TestPlatform::settingsFileIsPrivate_data()
{
    QTest::addColumn<bool>("folderExists"); // with the loose modes an older version (or the test sandbox) left

    QTest::newRow("folder and file already there") << true;
    QTest::newRow("nothing there yet") << false;
}

void TestPlatform::settingsFileIsPrivate()
{
    SKIP_WITHOUT_UNIX_MODES();
    QFETCH(bool, folderExists);

    // QSettings itself is asked for the path, so the test looks at the file that QSettings would
    // use for these names on this system.
    const QString file = QSettings(QSettings::UserScope, QStringLiteral("Lumarquill"), QStringLiteral("Lumarquill")).fileName();
    const QString folder = QFileInfo(file).absolutePath();
    // Both halves are needed: every string starts with the empty string, so with XDG_CONFIG_HOME
    // unset the first half alone would pass and the next step would delete the user's real
    // settings folder.
    QVERIFY2(folder.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")) && !qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty(),
             "runs only in the test sandbox");
    // Both rows start from nothing; removeRecursively also succeeds when the folder does not
    // exist.
    QVERIFY(QDir(folder).removeRecursively());
    if (folderExists) {
        QVERIFY(QDir().mkpath(folder));
        QFile loose(file);
        QVERIFY(loose.open(QIODevice::WriteOnly));
        loose.close();
        // Set explicitly, because the modes of a new file and folder depend on the umask, and a
        // strict one would leave nothing to tighten.
        QVERIFY(setFileMode(folder, 0755) && setFileMode(file, 0644));
    }

    QSettingsStore store;
    QVERIFY(store.setValue(QStringLiteral("feedback.address"), QStringLiteral("someone@example.org")));
    // With the folder there before, this is a change from 0755 to 0700, and for the file from 0644
    // to 0600; in the other row the store has made both itself.
    QCOMPARE(fileMode(folder), 0700);
    QCOMPARE(fileMode(file), 0600);
    // Every write makes a new file; it stays private.
    QVERIFY(store.remove(QStringLiteral("feedback.address")));
    QCOMPARE(fileMode(file), 0600);
    QCOMPARE(QSettingsStore().value(QStringLiteral("feedback.address")), std::nullopt);
}

void TestPlatform::privateFolders()
{
    SKIP_WITHOUT_UNIX_MODES();
    QTemporaryDir root;
    // QTemporaryDir makes its folder for the owner alone. Opened to 0755 here, it shows below
    // whether makeFolder also touches a parent it did not make.
    QVERIFY(setFileMode(root.path(), 0755));
    const QString deepest = root.path() + QStringLiteral("/a/b/c");
    QVERIFY(privatefiles::makeFolder(deepest));
    // Each level made on the way is checked, since a look at the deepest alone would miss a parent
    // left open.
    for (const QString &made : QStringList {root.path() + QStringLiteral("/a"), root.path() + QStringLiteral("/a/b"), deepest})
        QCOMPARE(fileMode(made), 0700);
    QCOMPARE(fileMode(root.path()), 0755); // not made here, not changed
    QVERIFY(privatefiles::makeFolder(deepest)); // already there

    // A file in the way is reported, not replaced.
    QFile blocker(root.path() + QStringLiteral("/file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    // The parent in this path is a plain file, so no folder can be made under it; the call must
    // return false and also fill in the message.
    QVERIFY(!privatefiles::makeFolder(blocker.fileName() + QStringLiteral("/sub"), &error));
    QVERIFY(!error.isEmpty());
}

void TestPlatform::restrictLeavesLinksAlone()
{
    SKIP_WITHOUT_UNIX_MODES();
    QTemporaryDir root;
    const QString target = root.path() + QStringLiteral("/elsewhere.txt");
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(setFileMode(target, 0644));
    const QString link = root.path() + QStringLiteral("/link.txt");
    QVERIFY(QFile::link(target, link));

    // Changing the mode through a link would change its target. The call reports success all the
    // same, and the target must still have 0644.
    QVERIFY(privatefiles::restrict(link));
    QCOMPARE(fileMode(target), 0644);
    QVERIFY(privatefiles::restrict(target));
    QCOMPARE(fileMode(target), 0600);
    // A folder gets 0700 where a file gets 0600, because without the execute bit its owner could
    // not enter it.
    QVERIFY(privatefiles::restrict(root.path()));
    QCOMPARE(fileMode(root.path()), 0700);
}

void TestPlatform::escapeControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("plain") << QStringLiteral("Starting download from: https://h/a.run") << QStringLiteral("Starting download from: https://h/a.run");
    // The line feed becomes a backslash and an n, so the text stays on one line and cannot pass
    // for a second log entry.
    QTest::newRow("forged entry") << QStringLiteral("title\n[2024-03-09 14:05:31] INFO: fake") << QStringLiteral("title\\n[2024-03-09 14:05:31] INFO: fake");
    QTest::newRow("carriage return") << QStringLiteral("a\r\nb") << QStringLiteral("a\\r\\nb");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tb");
    QTest::newRow("terminal sequence") << QStringLiteral("\x1b]0;owned\x07\x1b[2J") << QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J");
    QTest::newRow("NUL and DEL") << QString(QChar(0)) + QStringLiteral("x\x7f") << QStringLiteral("\\x00x\\x7f");
    QTest::newRow("C1: next line and CSI") << QStringLiteral("a\u0085b\u009b31m") << QStringLiteral("a\\u0085b\\u009b31m");
    QTest::newRow("last C1") << QStringLiteral("\u009f") << QStringLiteral("\\u009f");
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\\u2028b\\u2029c");
    // Backslashes are not doubled, so the escaping cannot be undone with certainty: this \n from a
    // path looks like an escaped line feed.
    QTest::newRow("backslashes kept") << QStringLiteral("C:\\Users\\me\\Temp\\n.exe") << QStringLiteral("C:\\Users\\me\\Temp\\n.exe");
    QTest::newRow("first printable after C1 kept") << QStringLiteral("\u00a0\u00e9") << QStringLiteral("\u00a0\u00e9");
    QTest::newRow("Chinese and emoji kept") << QStringLiteral("提示词 😀") << QStringLiteral("提示词 😀");
    QTest::newRow("empty") << QString() << QString();
}

void TestPlatform::escapeControls()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    // The namespace must be written out: inside this class the bare name finds the test slot,
    // which takes no arguments.
    QCOMPARE(lumarquill::escapeControls(text), escaped);
}

// Makes a main with a QCoreApplication, so no display is needed. It can stand before the last two
// definitions because the class already declares them.
QTEST_GUILESS_MAIN(TestPlatform)
// The Windows update check trusts an Authenticode signature only from the publisher the build pins, named by its
// certificate's common name or thumbprint.
void TestPlatform::signerIsThePinnedPublisher_data()
{
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<QString>("thumbprint");
    QTest::addColumn<QString>("pinned");
    QTest::addColumn<bool>("trusted");
    const QString print = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    QTest::newRow("common name") << u"Lumarquill Ltd"_qs << print << u"Lumarquill Ltd"_qs << true;
    // One more dot is enough to refuse: the whole name must match, not just its beginning.
    QTest::newRow("another common name") << u"Lumarquill Ltd."_qs << print << u"Lumarquill Ltd"_qs << false;
    QTest::newRow("common name in other case") << u"lumarquill ltd"_qs << print << u"Lumarquill Ltd"_qs << false;
    QTest::newRow("thumbprint") << u"Anyone"_qs << print << print << true;
    // Spaces and letter case in the pinned thumbprint do not count, whereas the case of a common
    // name does.
    QTest::newRow("thumbprint in capitals with spaces") << u"Anyone"_qs << print
                                                        << u"01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF 01 23 45 67"_qs << true;
    QTest::newRow("another thumbprint") << u"Anyone"_qs << print << u"1123456789abcdef0123456789abcdef01234567"_qs << false;
    // A thumbprint is never taken for a name, nor the other way round.
    QTest::newRow("name that is the thumbprint") << print << u"ffffffffffffffffffffffffffffffffffffffff"_qs << print << false;
    QTest::newRow("nothing pinned") << u"Lumarquill Ltd"_qs << print << QString() << false;
    // Two empty strings are equal, so a plain comparison of name and pin would accept this signer.
    QTest::newRow("signer without a name") << QString() << print << QString() << false;
}

void TestPlatform::signerIsThePinnedPublisher()
{
    QFETCH(QString, commonName);
    QFETCH(QString, thumbprint);
    QFETCH(QString, pinned);
    QFETCH(bool, trusted);
    // Both members are strings, so swapped arguments would still compile; the name comes first.
    QCOMPARE(signerIsPublisher(CodeSigner{commonName, thumbprint}, pinned), trusted);
}

#include "tst_platform.moc"
