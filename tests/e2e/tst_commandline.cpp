// Runs the real executable with command-line options: the ones that end at once need no display and leave
// nothing behind (no log, no lock, no settings written); Qt's own options still start the window.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Each data row starts a process of its own and looks at its output, its exit code and the files
// it left. The static helpers work out the file locations in the test's process; they fit the
// application because it inherits the same environment, apart from the display variables removed
// for it.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void optionsEndBeforeTheWindow_data();
    void optionsEndBeforeTheWindow();
    // Qt Test runs the slots in the order they are declared. This one makes the application write
    // a log, which the test above requires to be absent, so it has to stay second.
    void qtOptionsStillStartTheWindow_data();
    void qtOptionsStillStartTheWindow();

private:
    static QString logPath();
    static bool lockTaken();
    static QByteArray settingsText();
};

// The name carries the current date, worked out anew at each call.
QString TestCommandLine::logPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs/log_")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

// Any file ending in .lock counts, whatever its name, so both folders must hold none before the
// test starts.
bool TestCommandLine::lockTaken()
{
    // The lock goes in the runtime folder, or in the library folder when there is none.
    const QStringList folders{qEnvironmentVariable("XDG_RUNTIME_DIR"),
                              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumarquill")};
    for (const QString &folder : folders) {
        // An empty folder name is skipped because QDir would take it for the current directory.
        // Hidden files are asked for since a lock whose name starts with a dot would otherwise go
        // unnoticed.
        if (!folder.isEmpty() && !QDir(folder).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden).isEmpty())
            return true;
    }
    return false;
}

// A file that cannot be opened reads as empty, so a settings file absent before and after a run
// compares equal, while one newly written with content does not.
QByteArray TestCommandLine::settingsText()
{
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Lumarquill/Lumarquill.conf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestCommandLine::optionsEndBeforeTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // An empty pattern therefore demands that nothing at all was printed on that stream.
    QTest::addColumn<QString>("standardOutput"); // a regular expression the whole output must match
    QTest::addColumn<QString>("standardError");

    // Escaped so that the dots in the version match only dots, not any character.
    const QString version = QRegularExpression::escape(QStringLiteral(LUMARQUILL_PRODUCT_VERSION));
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0 << (QStringLiteral("Lumarquill ") + version + u"\n")
                               << QString();
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << 0 << (QStringLiteral("Lumarquill ") + version + u"\n") << QString();
    // A Qt option beside --version is accepted and does not need its platform.
    QTest::newRow("--version with a Qt option")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--version")} << 0
        << (QStringLiteral("Lumarquill ") + version + u"\n") << QString();
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0
                            << QStringLiteral("(?s)Usage: .*lumarquill \\[options\\]\n.*--help.*--version.*") << QString();
    // The (?s) lets a dot match line breaks too, so the pattern can span the whole help text. The
    // newline and spaces before the option demand an indented entry of its own, not a mention
    // inside a sentence.
    QTest::newRow("--help lists --picker") << QStringList{QStringLiteral("--help")} << 0
                                           << QStringLiteral("(?s).*\n +--picker +Opens the quick picker.*") << QString();
    // The \s+ between the words allows for the help text being wrapped in the middle of a button's
    // name.
    QTest::newRow("--help lists --import and what Add and Replace do")
        << QStringList { QStringLiteral("--help") } << 0
        << QStringLiteral("(?s).*\n +--import <FILE> +Shows what FILE holds.*CSV.*Markdown.*espanso.*\"Add to\\s+library\".*"
                          "\"Replace\\s+library\".*Undo.*")
        << QString();
    QTest::newRow("--help lists --export and its kinds")
        << QStringList { QStringLiteral("--help") } << 0
        << QStringLiteral("(?s).*\n +--export <FILE> +Writes the library to FILE.*\\.json.*\\.csv.*\\.zip.*") << QString();
    QTest::newRow("--import without its file") << QStringList { QStringLiteral("--import") } << 2 << QString()
                                               << QStringLiteral("(?s)lumarquill: Missing value after '--import'\\..*");
    // An empty file name (a script's unset variable) is refused, not taken as a plain start.
    QTest::newRow("--import with an empty file name") << QStringList { QStringLiteral("--import"), QString() } << 2 << QString()
                                                      << QStringLiteral("(?s)lumarquill: --import needs a file name\n.*");
    // The equals form gives an empty value within one argument, where the row above passes it as a
    // separate one; both must end in the same kind of refusal.
    QTest::newRow("--export with an empty file name") << QStringList { QStringLiteral("--export=") } << 2 << QString()
                                                      << QStringLiteral("(?s)lumarquill: --export needs a file name\n.*");
    // The export has its file name here, so the combination is the only thing left to refuse.
    QTest::newRow("two commands at once") << QStringList { QStringLiteral("--picker"), QStringLiteral("--export"),
        QStringLiteral("out.json") } << 2 << QString()
                                          << QStringLiteral("(?s)lumarquill: --picker, --import and --export cannot be combined\n.*");
    // Qt's own options are passed on, not listed as ours.
    QTest::newRow("--help hides Qt's options") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("(?s)(?!.*\\n +-+platform).*--version.*")
                                               << QString();
    // Without a trailing wildcard this pins the entire error text, including the hint on its
    // second line.
    QTest::newRow("unknown long option") << QStringList{QStringLiteral("--frobnicate")} << 2 << QString()
                                         << QStringLiteral("lumarquill: Unknown option 'frobnicate'.\nTry 'lumarquill --help' for the options.\n");
    // The word is reported whole as 'xyz', not split into the short options x, y and z.
    QTest::newRow("unknown single-dash word")
        << QStringList{QStringLiteral("-xyz")} << 2 << QString()
        << QStringLiteral("lumarquill: Unknown option 'xyz'.\nTry 'lumarquill --help' for the options.\n");
    // An unknown option wins over --version: nothing is printed on standard output.
    QTest::newRow("unknown beside --version") << QStringList{QStringLiteral("--version"), QStringLiteral("--nope")} << 2 << QString()
                                              << QStringLiteral("(?s)lumarquill: Unknown option 'nope'\\..*");
    QTest::newRow("stray argument") << QStringList{QStringLiteral("prompts.json")} << 2 << QString()
                                    << QStringLiteral("(?s)lumarquill: unexpected argument 'prompts.json'\n.*");
    QTest::newRow("Qt option without its value") << QStringList{QStringLiteral("-platform")} << 2 << QString()
                                                  << QStringLiteral("(?s)lumarquill: Missing value after '-platform'\\..*");
}

// Runs one row to its end without a display, then checks how it ended, what it printed and that it
// left no trace. The output comes first, so a failing row shows the application's own message.
void TestCommandLine::optionsEndBeforeTheWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);

    // Taken before the process starts, to be compared once it has ended.
    const QByteArray settingsBefore = settingsText();
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display of any kind, and no platform chosen for Qt.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), arguments);
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
    QVERIFY(app.waitForFinished(60000));
    // The two streams are kept apart here, so text printed on the wrong one fails the row.
    const QString out = QString::fromLocal8Bit(app.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(app.readAllStandardError());

    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY2(app.exitCode() == exitCode, qPrintable(out + err));
    // Anchoring makes the pattern cover the output from first to last character; a version
    // followed by one extra line would fail.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(standardOutput)).match(out).hasMatch(), qPrintable(out));
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(standardError)).match(err).hasMatch(), qPrintable(err));

    // Nothing here removes an earlier log, so today's file must not exist before the first row
    // runs.
    QVERIFY2(!QFile::exists(logPath()), "a log file was written");
    QVERIFY2(!lockTaken(), "the single-instance lock was taken");
    // Analytics would identify the installation in the settings file; nothing there changes.
    QCOMPARE(settingsText(), settingsBefore);
}

void TestCommandLine::qtOptionsStillStartTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("-platform") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")};
    // Mixes options that take a value with -reverse, which takes none: "Material" has to be
    // consumed as the value of -style, not refused as a stray argument.
    QTest::newRow("-platform, -style and -reverse")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"), QStringLiteral("Material"),
                       QStringLiteral("-reverse")};
}

void TestCommandLine::qtOptionsStillStartTheWindow()
{
    QFETCH(QStringList, arguments);

    // A log left by an earlier row or run could already hold the awaited line and end the wait
    // below too soon.
    QFile::remove(logPath());
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the -platform option can bring the offscreen platform now.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    app.setProcessEnvironment(environment);
    // With both streams merged, readAll in the failure messages shows errors as well as normal
    // output.
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), arguments);
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));

    // Opens the file afresh on each call, as the wait below polls it while the application is
    // still writing. Until the file exists the text is empty and the wait goes on.
    auto logText = [] {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The window is up once the store has read the (absent) library.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Navigated to /")) || app.state() != QProcess::Running, 60000);
    // The wait also ends when the process stops, so that an early exit fails at once with its
    // output instead of using up the whole minute.
    QVERIFY2(app.state() == QProcess::Running, app.readAll().constData());
    // On Unix this sends SIGTERM, a request and not a kill: the application has to turn it into an
    // ordinary exit with code 0 within 30 seconds.
    app.terminate();
    QVERIFY(app.waitForFinished(30000));
    QVERIFY2(app.exitCode() == 0, app.readAll().constData());
}

// The test itself runs on a QCoreApplication and needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
