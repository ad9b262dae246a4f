#include "platform/appversion.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"
#include "store/promptstore.h"

#include <QTest>

using namespace lumarquill;

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void versionSplitsAtFirstPlus_data();
    void versionSplitsAtFirstPlus();
    void builtInVersionDefaults();
    void settingsStoreRoundTrip();
    void windowsPromptFileInRoamingAppData_data();
    void windowsPromptFileInRoamingAppData();
};

void TestPlatform::versionSplitsAtFirstPlus_data()
{
    QTest::addColumn<QString>("productVersion");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("buildNumber");
    QTest::newRow("default") << QStringLiteral("1.0.0+1") << QStringLiteral("1.0.0") << QStringLiteral("1");
    QTest::newRow("two plus signs") << QStringLiteral("0.9.5+7+x") << QStringLiteral("0.9.5") << QStringLiteral("7+x");
    QTest::newRow("no build number") << QStringLiteral("2.1.0") << QStringLiteral("2.1.0") << QString();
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
    QCOMPARE(info.version, QStringLiteral(LUMARQUILL_TEST_EXPECTED_VERSION));
    QCOMPARE(info.buildNumber, QStringLiteral(LUMARQUILL_TEST_EXPECTED_BUILD));
}

void TestPlatform::settingsStoreRoundTrip()
{
    QSettingsStore store;
    const QString key = QStringLiteral("i18n.locale");
    QCOMPARE(store.value(key), std::nullopt);
    QVERIFY(store.setValue(key, QStringLiteral("zh")));
    QCOMPARE(QSettingsStore().value(key), std::optional(QStringLiteral("zh")));
    QVERIFY(store.remove(key));
    QCOMPARE(QSettingsStore().value(key), std::nullopt);
}

void TestPlatform::windowsPromptFileInRoamingAppData_data()
{
    QTest::addColumn<std::optional<QString>>("roamingAppData");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("product");
    QTest::addColumn<std::optional<QString>>("promptFile");

    const QString roaming = QStringLiteral("C:/Users/Ann/AppData/Roaming");
    QTest::newRow("company, then product") << std::optional(roaming) << QStringLiteral("Acme Ltd") << QStringLiteral("Quill")
                                           << std::optional<QString>(roaming + QStringLiteral("/Acme Ltd/Quill/lumarquill/prompts.json"));
    QTest::newRow("this build's names") << std::optional(roaming) << QStringLiteral("Lumarquill") << QStringLiteral("Lumarquill")
                                        << std::optional<QString>(roaming + QStringLiteral("/Lumarquill/Lumarquill/lumarquill/prompts.json"));
    QTest::newRow("no roaming folder") << std::optional<QString>() << QStringLiteral("Lumarquill") << QStringLiteral("Lumarquill")
                                       << std::optional<QString>();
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
    WindowsKnownFolders folders([roamingAppData] { return roamingAppData; }, company, product);
    const PromptStore store(PromptStore::Dependencies{.folders = &folders});
    QCOMPARE(store.promptFilePath(), promptFile);
    // The other folders stay those of QStandardPaths.
    QCOMPARE(folders.documents(), StandardKnownFolders().documents());
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
