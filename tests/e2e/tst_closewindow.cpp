// Closing the window ends the application (keeping running in the tray is off, and there is no tray here),
// whatever other windows of it were shown before: the real executable in a real X server (Xvfb), the quick
// picker opened with Ctrl+K, and the window closed as a window manager's close button closes it.
#include "x11close.h"
#include "xvfbdisplay.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestCloseWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closingEndsTheApplication_data();
    void closingEndsTheApplication();

private:
    QString x11(const QString &program, const QStringList &arguments);
    [[nodiscard]] QString visibleWindow(const QString &namePattern);
    [[nodiscard]] QProcessEnvironment environment() const;

    XvfbDisplay m_xvfb;
    QString m_display;
};

void TestCloseWindow::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("needs Xvfb and xdotool (scripts/install-deps installs them)");
    }
    m_display = m_xvfb.start();
    QVERIFY2(!m_display.isEmpty(), "could not start Xvfb");

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(dataFolder));
    QFile seed(dataFolder + QStringLiteral("/prompts.json"));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(R"([{"id":"a","title":"翻译","content":"把下面的内容翻译成英文：","tags":["work"],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false}])");
}

QProcessEnvironment TestCloseWindow::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No session bus: no tray host, so closing can never just hide the window.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return environment;
}

QString TestCloseWindow::x11(const QString &program, const QStringList &arguments)
{
    return runXClient(environment(), program, arguments);
}

QString TestCloseWindow::visibleWindow(const QString &namePattern)
{
    return x11(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern})
        .section(u'\n', 0, 0);
}

void TestCloseWindow::closingEndsTheApplication_data()
{
    QTest::addColumn<QStringList>("keys"); // pressed in the window, one xdotool key argument each, before it is closed
    QTest::addColumn<bool>("pickerOpenAtClose");
    QTest::newRow("nothing else shown") << QStringList() << false;
    QTest::newRow("after the picker was opened and left with Esc") << QStringList {QStringLiteral("ctrl+k"), QStringLiteral("Escape")} << false;
    QTest::newRow("while the picker is open") << QStringList {QStringLiteral("ctrl+k")} << true;
}

void TestCloseWindow::closingEndsTheApplication()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, pickerOpenAtClose);

    QProcess app;
    app.setProcessEnvironment(environment());
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {});
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = visibleWindow(QStringLiteral("^Lumarquill$"))).isEmpty(), 60000);

    // Each key goes to whichever window has the focus: the picker takes it when it opens.
    x11(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    for (const QString &key : keys) {
        x11(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
        if (key == u"ctrl+k")
            QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(QStringLiteral("^Quick picker")).isEmpty(), 20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(visibleWindow(QStringLiteral("^Quick picker")).isEmpty(), 20000);
    }
    QCOMPARE(!visibleWindow(QStringLiteral("^Quick picker")).isEmpty(), pickerOpenAtClose);

    QVERIFY(askWindowToClose(m_display, window.toUInt()));
    const bool ended = app.waitForFinished(30000);
    if (!ended)
        app.kill();
    QVERIFY2(ended, "the application kept running without a window");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    app.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestCloseWindow)
#include "tst_closewindow.moc"
