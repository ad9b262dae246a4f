// Whether the desktop composites, as an X server tells it: a private X server (Xvfb) without a compositor, then
// with a stand-in that takes the compositing manager's selection, then without it again.
#include "platform/desktop/compositing.h"

#include "../e2e/xvfbdisplay.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace
{
// Holds _NET_WM_CM_S0 as a compositing manager does, until it disconnects.
class StandInCompositor
{
public:
    explicit StandInCompositor(const QByteArray &display)
        : m_connection(xcb_connect(display.constData(), nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        xcb_set_selection_owner(m_connection, window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); // a round trip
    }
    ~StandInCompositor() { xcb_disconnect(m_connection); }
    StandInCompositor(const StandInCompositor &) = delete;
    StandInCompositor &operator=(const StandInCompositor &) = delete;

private:
    xcb_connection_t *m_connection;
};
}

class TestCompositing : public QObject
{
    Q_OBJECT

private slots:
    void followsTheCompositorsSelection();
};

void TestCompositing::followsTheCompositorsSelection()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(!lumarquill::desktopComposites());
    {
        const StandInCompositor compositor(qgetenv("DISPLAY"));
        QVERIFY(lumarquill::desktopComposites());
    }
    // Gone with the client that held it: asked again, the answer follows.
    QTRY_VERIFY(!lumarquill::desktopComposites());
}

int main(int argc, char *argv[])
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("SKIP: needs Xvfb (scripts/install-deps installs it)\n");
        return 0;
    }
    XvfbDisplay server;
    const QString display = server.start();
    if (display.isEmpty()) {
        std::printf("FAIL: could not start Xvfb\n");
        return 1;
    }
    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    TestCompositing test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_compositing.moc"
