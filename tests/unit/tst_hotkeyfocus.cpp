// Where the Windows global shortcut gives the focus back after an opening of the picker: the real foreground
// window of the system (Wine's here), one window of ours (Qt's own Windows platform, not offscreen, so it is a
// real HWND) and a plain window that counts as another program's.
#include "platform/windows/desktop/hotkeyglobalshortcut.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

#include <memory>

#include <qt_windows.h>

using lumarquill::GlobalShortcut;
using lumarquill::HotkeyGlobalShortcut;

class TestHotkeyFocus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theForegroundIsToldOursOrAnotherPrograms();
    void focusGoesBackUnlessAnotherProgramHasItNow_data();
    void focusGoesBackUnlessAnotherProgramHasItNow();
    void aClosedWindowHasNoFocusWhereverItWent();

private:
    // Brings a window to the foreground and waits until it is there.
    static bool bringForward(HWND window);

    std::unique_ptr<QWindow> m_ours;
    HWND m_other = nullptr;
};

bool TestHotkeyFocus::bringForward(HWND window)
{
    SetForegroundWindow(window);
    return QTest::qWaitFor([window] { return GetForegroundWindow() == window; }, 10000);
}

void TestHotkeyFocus::init()
{
    m_ours = std::make_unique<QWindow>();
    m_ours->setGeometry(100, 100, 300, 200);
    m_ours->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_ours.get()));
    m_other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 100, 300, 200, nullptr, nullptr,
        GetModuleHandleW(nullptr), nullptr);
    QVERIFY(m_other);
}

void TestHotkeyFocus::cleanup()
{
    if (m_other)
        DestroyWindow(m_other);
    m_other = nullptr;
    m_ours.reset();
}

void TestHotkeyFocus::theForegroundIsToldOursOrAnotherPrograms()
{
    HotkeyGlobalShortcut shortcut;
    const auto ours = HWND(m_ours->winId());
    QVERIFY(bringForward(ours));
    GlobalShortcut::FocusedWindow focused = shortcut.focusedWindow();
    QCOMPARE(focused.id, quintptr(ours));
    QVERIFY(focused.ours);
    QVERIFY(!focused.isOtherProgram());

    QVERIFY(bringForward(m_other));
    focused = shortcut.focusedWindow();
    QCOMPARE(focused.id, quintptr(m_other));
    QVERIFY(focused.isOtherProgram());
}

void TestHotkeyFocus::focusGoesBackUnlessAnotherProgramHasItNow_data()
{
    QTest::addColumn<bool>("oursInFront"); // else another program's window, the one the person went to
    QTest::addColumn<bool>("toOurs"); // the opening was over our window, else over another program's
    QTest::addColumn<bool>("given");

    QTest::newRow("our window in front, back to the other program") << true << false << true;
    QTest::newRow("another program in front, it keeps it") << false << false << false;
    QTest::newRow("another program in front, an opening from ours leaves it") << false << true << false;
}

void TestHotkeyFocus::focusGoesBackUnlessAnotherProgramHasItNow()
{
    QFETCH(bool, oursInFront);
    QFETCH(bool, toOurs);
    QFETCH(bool, given);
    const auto ours = HWND(m_ours->winId());
    // The window in front now, and a third one the opening was over.
    const HWND third = CreateWindowExW(0, L"STATIC", L"the window the picker was opened over", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 400,
        300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    QVERIFY(third);
    const auto destroyThird = qScopeGuard([third] { DestroyWindow(third); });
    const HWND front = oursInFront ? ours : m_other;
    QVERIFY(bringForward(front));

    HotkeyGlobalShortcut shortcut;
    const GlobalShortcut::FocusedWindow openedOver
        = toOurs ? GlobalShortcut::FocusedWindow { quintptr(ours), true } : GlobalShortcut::FocusedWindow { quintptr(third), false };
    shortcut.restoreFocus(openedOver);
    if (given)
        QTRY_COMPARE(GetForegroundWindow(), HWND(openedOver.id));
    QCOMPARE(GetForegroundWindow(), given ? HWND(openedOver.id) : front);

    // No window noted: nothing moves.
    shortcut.restoreFocus({});
    QCOMPARE(GetForegroundWindow(), given ? HWND(openedOver.id) : front);
}

void TestHotkeyFocus::aClosedWindowHasNoFocusWhereverItWent()
{
    HotkeyGlobalShortcut shortcut;
    const HWND openedOver = CreateWindowExW(0, L"STATIC", L"the window the picker was opened over", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
        400, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    QVERIFY(openedOver);
    QVERIFY(bringForward(openedOver));
    const GlobalShortcut::FocusedWindow noted = shortcut.focusedWindow();
    QVERIFY(shortcut.hasFocus(noted));

    // It closes while the picker shows; the foreground goes to a third window, which is not the noted one.
    DestroyWindow(openedOver);
    QVERIFY(bringForward(m_other));
    QVERIFY(!shortcut.hasFocus(noted));
    shortcut.restoreFocus(noted);
    QCOMPARE(GetForegroundWindow(), m_other);
    QVERIFY(shortcut.hasFocus(shortcut.focusedWindow()));
    QVERIFY(!shortcut.hasFocus({}));
}

int main(int argc, char *argv[])
{
    // Real windows of the system, which the offscreen platform does not make.
    qputenv("QT_QPA_PLATFORM", "windows");
    QGuiApplication application(argc, argv);
    TestHotkeyFocus test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkeyfocus.moc"
