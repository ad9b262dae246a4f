// The quick picker from anywhere on the desktop: the real executable in a real X server (Xvfb), another X
// client with the keyboard focus, the global shortcut pressed from outside with xdotool, a query typed and
// Enter pressed, and the system clipboard read back with xclip, as another program would read it.
#include "xvfbdisplay.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestQuickPicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shortcutFromAnotherProgramCopiesIntoTheClipboard();

private:
    // Runs an X tool on the test's display and gives its standard output, trimmed.
    QString x11(const QString &program, const QStringList &arguments);
    [[nodiscard]] QProcessEnvironment environment() const;

    XvfbDisplay m_xvfb;
    QString m_display;
};

void TestQuickPicker::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool", "xclip", "xmessage"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("needs Xvfb, xdotool, xclip and xmessage (scripts/install-deps installs them)");
    }
    m_display = m_xvfb.start();
    QVERIFY2(!m_display.isEmpty(), "could not start Xvfb");
}

QProcessEnvironment TestQuickPicker::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

QString TestQuickPicker::x11(const QString &program, const QStringList &arguments)
{
    return runXClient(environment(), program, arguments);
}

void TestQuickPicker::shortcutFromAnotherProgramCopiesIntoTheClipboard()
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(dataFolder));
    QFile seed(dataFolder + QStringLiteral("/prompts.json"));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(R"([{"id":"a","title":"翻译","content":"把下面的内容翻译成英文：","tags":["work"],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false},)"
               R"({"id":"b","title":"Code review","content":"Review this code for bugs","tags":["code"],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false},)"
               R"({"id":"c","title":"Summary","content":"Summarise {text}","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false}])");
    seed.close();
    const QString logPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs/log_")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
    auto logText = [&] {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    QProcess app;
    // With the trace on, the program reports each opening of the picker on its console.
    QProcessEnvironment appEnvironment = environment();
    appEnvironment.insert(QStringLiteral("LUMARQUILL_STARTUP_TRACE"), QStringLiteral("1"));
    app.setProcessEnvironment(appEnvironment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {});
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("INFO: Loaded 3 prompts from storage")), 60000);

    // Another program, with the keyboard focus.
    QProcess other;
    other.setProcessEnvironment(environment());
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("otherprogram"), QStringLiteral("another program")});
    QVERIFY(other.waitForStarted());
    QString otherWindow;
    QTRY_VERIFY_WITH_TIMEOUT(!(otherWindow = x11(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--classname"),
                                                                              QStringLiteral("otherprogram")})
                                                 .section(u'\n', 0, 0))
                                  .isEmpty(),
                             20000);
    x11(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), otherWindow});
    QTRY_COMPARE_WITH_TIMEOUT(x11(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}), otherWindow, 10000);

    // The shortcut from outside opens the picker with its search field focused; the typed query goes there.
    x11(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+p")});
    QString pickerWindow;
    QTRY_VERIFY_WITH_TIMEOUT(!(pickerWindow = x11(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                               QStringLiteral("--name"), QStringLiteral("^Quick picker")}))
                                  .isEmpty(),
                             20000);
    QTRY_COMPARE_WITH_TIMEOUT(x11(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}), pickerWindow, 10000);
    QString console;
    QTRY_VERIFY_WITH_TIMEOUT((console += QString::fromUtf8(app.readAllStandardOutput())).contains(QStringLiteral(" ms (global_shortcut)")), 10000);
    QVERIFY2(console.contains(QStringLiteral("picker: opened in ")), qPrintable(console));
    // The initials of the title's pinyin (fan yi) find the Chinese prompt.
    x11(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("fy")});
    x11(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});

    // Another program reads the clipboard: the prompt's content.
    QTRY_COMPARE_WITH_TIMEOUT(x11(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}),
                              QStringLiteral("把下面的内容翻译成英文："), 20000);
    // The picker is gone and the program that had the focus has it again.
    QTRY_VERIFY_WITH_TIMEOUT(x11(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                             QStringLiteral("^Quick picker")})
                                 .isEmpty(),
                             10000);
    QTRY_COMPARE_WITH_TIMEOUT(x11(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}), otherWindow, 10000);
    // The use is remembered beside the prompt file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dataFolder + QStringLiteral("/usage.json")), 10000);

    other.kill();
    other.waitForFinished(5000);
    QCOMPARE(app.state(), QProcess::Running);
    app.terminate();
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestQuickPicker)
#include "tst_quickpicker.moc"
