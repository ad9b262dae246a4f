#include "platform/appversion.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"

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

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
