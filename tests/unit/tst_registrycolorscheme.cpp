// The desktop's light or dark preference on Windows: AppsUseLightTheme under the user's Personalize key, read at
// start and again when Windows announces a change of its colours to the application's windows (one of Qt's own
// Windows platform here: the offscreen platform makes no windows of the system).
#include "platform/desktop/colorschemewatch.h"

#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <windows.h>

using lumarquill::DesktopColorScheme;
using Preference = DesktopColorScheme::Preference;

namespace
{
const QString personalize = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
const QString appsUseLightTheme = QStringLiteral("AppsUseLightTheme");

void setLightTheme(const QVariant &value)
{
    QSettings key(personalize, QSettings::NativeFormat);
    if (value.isValid())
        key.setValue(appsUseLightTheme, value);
    else
        key.remove(appsUseLightTheme);
    key.sync();
}

// What Windows sends every top-level window when the person switches between light and dark.
void announceColourChange(QWindow &window, const wchar_t *area)
{
    SendMessageW(reinterpret_cast<HWND>(window.winId()), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area));
}
}

class TestRegistryColorScheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setLightTheme({}); }
    void readsAtStart_data();
    void readsAtStart();
    void followsTheAnnouncedChange();
};

void TestRegistryColorScheme::readsAtStart_data()
{
    QTest::addColumn<QVariant>("value"); // invalid: no value
    QTest::addColumn<Preference>("preference");
    QTest::newRow("dark") << QVariant(0) << Preference::Dark;
    QTest::newRow("light") << QVariant(1) << Preference::Light;
    QTest::newRow("a Windows before dark mode") << QVariant() << Preference::None;
}

void TestRegistryColorScheme::readsAtStart()
{
    QFETCH(QVariant, value);
    QFETCH(Preference, preference);
    setLightTheme(value);

    const auto watch = lumarquill::watchDesktopColorScheme();
    QTRY_COMPARE(watch->preference(), preference);
}

void TestRegistryColorScheme::followsTheAnnouncedChange()
{
    QWindow window;
    window.setGeometry(100, 100, 300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    setLightTheme(1);
    const auto watch = lumarquill::watchDesktopColorScheme();
    QTRY_COMPARE(watch->preference(), Preference::Light);

    // Another setting's change is not a reason to read.
    setLightTheme(0);
    announceColourChange(window, L"Policy");
    QTest::qWait(100);
    QCOMPARE(watch->preference(), Preference::Light);

    announceColourChange(window, L"ImmersiveColorSet");
    QTRY_COMPARE(watch->preference(), Preference::Dark);
    setLightTheme(1);
    announceColourChange(window, L"ImmersiveColorSet");
    QTRY_COMPARE(watch->preference(), Preference::Light);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "windows");
    QGuiApplication application(argc, argv);
    TestRegistryColorScheme test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registrycolorscheme.moc"
