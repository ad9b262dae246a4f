// Starts the real executable in a real X server (Xvfb) with a seeded prompt file, then looks at the screen
// and at the log of that start.
#include "xvfbdisplay.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowShowsTheSeededLibrary();

private:
    // Held as a member so that the X server outlives the single test function that uses its
    // display.
    XvfbDisplay m_xvfb;
    QString m_display;
};

// A skip here skips the test functions too, so they can rely on a display that is running.
void TestWindow::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        QSKIP("needs Xvfb and ImageMagick's import (scripts/install-deps installs both)");
    m_display = m_xvfb.start();
    QVERIFY2(!m_display.isEmpty(), "could not start Xvfb");
}

// Goes from the log to the screen to the window's properties: the log shows that the library is
// loaded, and only then is it worth looking at pixels and at the window tree.
void TestWindow::windowShowsTheSeededLibrary()
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(dataFolder));
    QFile seed(dataFolder + QStringLiteral("/prompts.json"));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    // The number of entries has to agree with the "Loaded 3 prompts" line waited for below.
    seed.write(R"([{"id":"a","title":"周报","content":"Summarise {week}","tags":["work"],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":true},)"
               R"({"id":"b","title":"Translate","content":"Translate {text}","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false},)"
               R"({"id":"c","title":"Review","content":"Review this","tags":["code"],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false}])");
    // Closing flushes the entries to disk before the program starts and reads them.
    seed.close();

    const QString logPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs/log_")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
    auto logText = [&] {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The same environment is given to the program and to the X tools below, so they all talk to
    // the one test display.
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {});
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("INFO: Loaded 3 prompts from storage")), 60000);
    // The newline in the pattern ends the path, so a longer one such as /settings would not match.
    QVERIFY(logText().contains(QStringLiteral("INFO: Navigated to /\n")));

    // Give the window a moment to paint its cards, then look at the screen.
    QImage screen;
    // The whole lambda runs again on each try, so every attempt judges a fresh picture of the
    // screen until one passes or 30 seconds are over.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        QProcess grab;
        grab.setProcessEnvironment(environment);
        grab.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
        if (!grab.waitForFinished(20000))
            return false;
        // Output that is not a readable PNG gives a null image of size zero: the loops add no
        // colour, the check is false and the grab is tried again.
        screen = QImage::fromData(grab.readAllStandardOutput(), "PNG");
        QSet<QRgb> colours;
        // Every fourth pixel in both directions is enough for counting colours: a 1280 by 800
        // picture needs 64,000 reads instead of 1,024,000.
        for (int y = 0; y < screen.height(); y += 4)
            for (int x = 0; x < screen.width(); x += 4)
                colours.insert(screen.pixel(x, y));
        // The window background and enough other colours for text, cards and icons.
        return colours.contains(qRgb(0xF8, 0xFA, 0xFD)) && colours.size() > 20;
    }()), 30000);

    // Docks and launchers tie the window to the installed desktop entry by its WM_CLASS, and show its icon.
    QFile desktopEntry(QStringLiteral(LUMARQUILL_DESKTOP_FILE));
    QVERIFY(desktopEntry.open(QIODevice::ReadOnly));
    // The multiline option lets ^ and $ match at each line of the entry. Without such a line the
    // capture is empty, which the next check reports.
    const QString startupClass =
        QRegularExpression(QStringLiteral("^StartupWMClass=(.*)$"), QRegularExpression::MultilineOption).match(QString::fromUtf8(desktopEntry.readAll())).captured(1);
    QVERIFY(!startupClass.isEmpty());
    // A tool that cannot be started gives empty text, which then fails the check made on it.
    auto x11 = [&](const QString &program, const QStringList &arguments) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(program, arguments);
        tool.waitForFinished(20000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    };
    // With a StartupWMClass of Abc this matches a tree line such as 0x200007 "Lumarquill":
    // ("lumarquill" "Abc"). The captured number is the window id handed to xprop below.
    const QRegularExpressionMatch window =
        QRegularExpression(QStringLiteral("^\\s*(0x[0-9a-f]+) \"Lumarquill\": \\(\"lumarquill\" \"%1\"\\)").arg(startupClass),
                           QRegularExpression::MultilineOption)
            .match(x11(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}));
    QVERIFY2(window.hasMatch(), "no window of class lumarquill/StartupWMClass");
    // xprop prints this prefix only when the property is set with that type, so a window without
    // an icon fails here.
    QVERIFY(x11(QStringLiteral("xprop"), {QStringLiteral("-id"), window.captured(1), QStringLiteral("_NET_WM_ICON")}).startsWith(QStringLiteral("_NET_WM_ICON(CARDINAL) = ")));

    // Checked before the program is asked to quit, so that a crash during the screen and window
    // checks is not taken for a normal end.
    QCOMPARE(app.state(), QProcess::Running);
    app.terminate();
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

// The test needs no GUI application of its own, as QImage decodes pictures and reads pixels
// without one.
QTEST_GUILESS_MAIN(TestWindow)
#include "tst_window.moc"
