// `lumarquill --picker`, as a desktop's own shortcut runs it: the real executable on a real X server (Xvfb).
// With nothing running it starts with the quick picker alone, the library window closed; with Lumarquill
// running it hands the request over and ends with 0 once the picker is on screen; a plain launch then brings
// the library window.
#include "xvfbdisplay.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

class TestPickerCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pickerCommandStartsOrHandsOver();

private:
    QString x11(const QStringList &arguments);
    // Runs the executable to its end; its exit code and what it printed.
    std::pair<int, QString> launch(const QStringList &arguments);
    [[nodiscard]] QString visibleWindow(const QString &title);
    [[nodiscard]] QProcessEnvironment environment() const;

    XvfbDisplay m_xvfb;
    QString m_display;
};

void TestPickerCommand::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("needs Xvfb and xdotool (scripts/install-deps installs them)");
    }
    m_display = m_xvfb.start();
    QVERIFY2(!m_display.isEmpty(), "could not start Xvfb");
}

QProcessEnvironment TestPickerCommand::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

QString TestPickerCommand::x11(const QStringList &arguments)
{
    return runXClient(environment(), QStringLiteral("xdotool"), arguments);
}

QString TestPickerCommand::visibleWindow(const QString &title)
{
    return x11({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
}

std::pair<int, QString> TestPickerCommand::launch(const QStringList &arguments)
{
    QProcess launcher;
    launcher.setProcessEnvironment(environment());
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start(QStringLiteral(LUMARQUILL_EXECUTABLE), arguments);
    if (!launcher.waitForFinished(30000)) {
        launcher.kill();
        launcher.waitForFinished(5000);
        return {-1, QStringLiteral("still running after 30 s")};
    }
    return {launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1, QString::fromUtf8(launcher.readAll())};
}

void TestPickerCommand::pickerCommandStartsOrHandsOver()
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(dataFolder));
    QFile seed(dataFolder + QStringLiteral("/prompts.json"));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(R"([{"id":"a","title":"翻译","content":"把下面的内容翻译成英文：","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false}])");
    seed.close();
    const QString logPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs/log_")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
    auto logText = [&] {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString pickerTitle = QStringLiteral("^Quick picker");
    const QString libraryTitle = QStringLiteral("^Lumarquill$");

    // Nothing runs: this launch becomes Lumarquill, with the picker alone on screen and its search focused.
    QProcess app;
    QProcessEnvironment appEnvironment = environment();
    appEnvironment.insert(QStringLiteral("LUMARQUILL_STARTUP_TRACE"), QStringLiteral("1"));
    app.setProcessEnvironment(appEnvironment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {QStringLiteral("--picker")});
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
    const auto stopApp = qScopeGuard([&app] {
        app.kill();
        app.waitForFinished(5000);
    });
    QString picker;
    QString console;
    QTRY_VERIFY_WITH_TIMEOUT(!(picker = visibleWindow(pickerTitle)).isEmpty() || app.state() != QProcess::Running, 60000);
    console += QString::fromUtf8(app.readAll());
    QVERIFY2(!picker.isEmpty(), qPrintable(console));
    QTRY_COMPARE_WITH_TIMEOUT(x11({QStringLiteral("getwindowfocus")}), picker, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("INFO: Loaded 1 prompts from storage")), 60000);
    // Its opening is reported as the command's.
    QTRY_VERIFY_WITH_TIMEOUT((console += QString::fromUtf8(app.readAll())).contains(QStringLiteral(" ms (command)")), 10000);
    QCOMPARE(visibleWindow(libraryTitle), QString());
    // No library window shows, so the home screen is not reached yet.
    QVERIFY(!logText().contains(QStringLiteral("Navigated to /")));

    // Asked again while it shows: answered at once, still one picker.
    auto [exitCode, said] = launch({QStringLiteral("--picker")});
    QVERIFY2(exitCode == 0, qPrintable(said));
    QCOMPARE(said, QString());

    // Hidden, then asked for from outside: handed over, and the launch ends with 0 once it is on screen.
    x11({QStringLiteral("key"), QStringLiteral("Escape")});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindow(pickerTitle), QString(), 10000);
    std::tie(exitCode, said) = launch({QStringLiteral("--picker")});
    QVERIFY2(exitCode == 0, qPrintable(said));
    QCOMPARE(visibleWindow(pickerTitle), picker);
    QTRY_COMPARE_WITH_TIMEOUT(x11({QStringLiteral("getwindowfocus")}), picker, 10000);
    QCOMPARE(visibleWindow(libraryTitle), QString());
    // One start only: the launches wrote nothing of their own in the log.
    QCOMPARE(logText().count(QStringLiteral("INFO: Application started")), 1);

    // A plain launch asks for the library window.
    x11({QStringLiteral("key"), QStringLiteral("Escape")});
    std::tie(exitCode, said) = launch({});
    QVERIFY2(exitCode == 0, qPrintable(said));
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(libraryTitle).isEmpty(), 10000);
    // Reached once the library window shows, and only once however often it shows.
    QTRY_COMPARE_WITH_TIMEOUT(logText().count(QStringLiteral("INFO: Navigated to /\n")), 1, 10000);

    QCOMPARE(app.state(), QProcess::Running);
    app.terminate();
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestPickerCommand)
#include "tst_pickercommand.moc"
