// Starts the real executable twice, offscreen, and checks that only one of them runs a library.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// The name carries today's date and is worked out on each call: for the folder /d on 5 March 2024
// the result is /d/logs/log_2024-03-05.txt.
QString logPathIn(const QString &documents)
{
    return documents + QStringLiteral("/logs/log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

// A file that cannot be opened reads as an empty string, so callers can poll for a log that the
// program has not created yet.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Returns at once for a process that is not running, so it may be called on one that never started
// or was already stopped. Termination is asked for first and forced only after 30 seconds; the
// last wait lets a killed process finish before its QProcess is destroyed.
void stop(QProcess &app)
{
    if (app.state() == QProcess::NotRunning)
        return;
    app.terminate();
    if (!app.waitForFinished(30000))
        app.kill();
    app.waitForFinished(5000);
}
}

class TestSecondLaunch : public QObject
{
    Q_OBJECT

private slots:
    void secondLaunchHandsOverAndWritesNothing();
    void anotherHomeRunsItsOwnLibrary();

private:
    void startAndWaitForLibrary(QProcess &app, const QString &logPath, const QString &loadedLine);
};

// A failed check in here returns only from this helper, so each caller has to look at
// QTest::currentTestFailed() before it goes on.
void TestSecondLaunch::startAndWaitForLibrary(QProcess &app, const QString &logPath, const QString &loadedLine)
{
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {});
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
    // The wait also ends when the process exits, so an early exit is reported by the next check
    // with the program's output instead of after the full minute.
    QTRY_VERIFY_WITH_TIMEOUT(readText(logPath).contains(loadedLine) || app.state() == QProcess::NotRunning, 60000);
    QVERIFY2(app.state() == QProcess::Running, app.readAll().constData());
}

// Takes the prompt file's bytes, its modification time and the log once the first process has
// loaded the library, lets a second process run to its end, then compares all three.
void TestSecondLaunch::secondLaunchHandsOverAndWritesNothing()
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(dataFolder));
    const QString promptFile = dataFolder + QStringLiteral("/prompts.json");
    {
        QFile seed(promptFile);
        QVERIFY(seed.open(QIODevice::WriteOnly));
        seed.write(R"([{"id":"a","title":"周报","content":"Summarise {week}","tags":["work"],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":true}])");
    }
    const QString logPath = logPathIn(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

    QProcess first;
    startAndWaitForLibrary(first, logPath, QStringLiteral("INFO: Loaded 1 prompts from storage"));
    if (QTest::currentTestFailed())
        return stop(first);
    // Covers every later return, including those a failed check makes. It is declared after the
    // process, so it runs while that object still exists.
    const auto stopFirst = qScopeGuard([&first] { stop(first); });

    QFile seeded(promptFile);
    QVERIFY(seeded.open(QIODevice::ReadOnly));
    const QByteArray bytesBefore = seeded.readAll();
    seeded.close();
    const QDateTime modifiedBefore = QFileInfo(promptFile).lastModified();
    const QString logBefore = readText(logPath);

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {});
    QVERIFY2(second.waitForStarted(), qPrintable(second.errorString()));
    if (!second.waitForFinished(30000)) {
        stop(second);
        QFAIL("the second launch kept running beside the first");
    }
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == 0, second.readAll().constData());

    // The first goes on; the second wrote neither the library nor the log.
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(seeded.open(QIODevice::ReadOnly));
    QCOMPARE(seeded.readAll(), bytesBefore);
    // The time catches a rewrite that left the same bytes behind.
    QCOMPARE(QFileInfo(promptFile).lastModified(), modifiedBefore);
    // The first may still be writing its own start (the update check, the window) after its library is in; what
    // a second start would write is not there.
    const QString logAfter = readText(logPath);
    // The old text has to be an exact prefix; only then is the part cut off by its length just
    // what was added since the snapshot.
    QVERIFY2(logAfter.startsWith(logBefore), qPrintable(logAfter));
    const QString appended = logAfter.mid(logBefore.size());
    for (const QString &startLine : {QStringLiteral("Logging service initialized"), QStringLiteral("INFO: Application started"),
                                     QStringLiteral("INFO: Initializing PromptStore")})
        QVERIFY2(!appended.contains(startLine), qPrintable(appended));
    QCOMPARE(logAfter.count(QStringLiteral("INFO: Application started")), 1);
}

void TestSecondLaunch::anotherHomeRunsItsOwnLibrary()
{
    // Two homes of their own, set up as the test wrapper sets up this one (no update check leaves the machine).
    // The temporary and runtime folders stay shared: the library folder alone keeps the two apart.
    QTemporaryDir homeA;
    QTemporaryDir homeB;
    QProcess first;
    QProcess second;
    // Set up before either process starts, which works because stop() ignores one that is not
    // running. Being declared after the two folders, it ends both processes before their homes are
    // deleted.
    const auto stopBoth = qScopeGuard([&] {
        stop(second);
        stop(first);
    });
    for (auto [dir, app] : {std::pair{&homeA, &first}, std::pair{&homeB, &second}}) {
        for (const QString &sub : {QStringLiteral("/home/Documents"), QStringLiteral("/config/Lumarquill"), QStringLiteral("/data")})
            QVERIFY(QDir().mkpath(dir->path() + sub));
        // The test's own settings file is copied into each home, so both processes start with the
        // same settings.
        QVERIFY(QFile::copy(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Lumarquill/Lumarquill.conf"),
                            dir->path() + QStringLiteral("/config/Lumarquill/Lumarquill.conf")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), dir->path() + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir->path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir->path() + QStringLiteral("/data"));
        app->setProcessEnvironment(environment);
        // The data folder is empty, so the line to wait for is the one about missing data. Each
        // process is looked up in its own log, so one cannot pass for the other.
        startAndWaitForLibrary(*app, logPathIn(dir->path() + QStringLiteral("/home/Documents")),
                               QStringLiteral("INFO: No existing prompt data found"));
        if (QTest::currentTestFailed())
            return;
    }
    // The helper has already shown the second process running; this shows that its start did not
    // end the first.
    QCOMPARE(first.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestSecondLaunch)
#include "tst_secondlaunch.moc"
