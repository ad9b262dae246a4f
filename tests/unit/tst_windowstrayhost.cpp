// Whether the Windows shell shows tray icons, asked once and told again when Explorer makes its taskbar anew
// (started after this program, or restarted), as it tells every top-level window. Qt's own Windows platform, not
// offscreen, so the window is a real HWND that hears the shell.
#include "platform/desktop/trayhost.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <optional>

#include <qt_windows.h>

class TestWindowsTrayHost : public QObject
{
    Q_OBJECT

private slots:
    void aTaskbarMadeAnewIsATray();
};

void TestWindowsTrayHost::aTaskbarMadeAnewIsATray()
{
    QWindow window; // a top-level window of this program, as the library window is
    window.create();
    QList<bool> answers;
    std::optional<QObject> context;
    context.emplace();
    lumarquill::askDesktopTrayHost(&*context, [&answers](bool present) { answers.append(present); });
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first(), FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr);

    // Explorer started or restarted: its taskbar, and the tray with it, is there.
    const UINT created = RegisterWindowMessageW(L"TaskbarCreated");
    QVERIFY(created != 0);
    SendMessageW(HWND(window.winId()), created, 0, 0);
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(answers.last(), true);

    // Once the asker is gone, nothing more is told.
    context.reset();
    SendMessageW(HWND(window.winId()), created, 0, 0);
    QTest::qWait(50);
    QCOMPARE(answers.size(), 2);
}

int main(int argc, char *argv[])
{
    // The real platform: an offscreen window would hear nothing of the shell.
    qputenv("QT_QPA_PLATFORM", "windows");
    QGuiApplication app(argc, argv);
    TestWindowsTrayHost test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowstrayhost.moc"
