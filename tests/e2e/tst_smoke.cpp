/*
 * Runs the program once from start to requested exit and judges it by its exit status and by the
 * first two lines of its log. The log is polled while the program runs, and its line format is
 * examined only after the exit.
 */
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Starts the real executable offscreen in the test's own home and reads the log file of that start.
class TestSmoke : public QObject
{
    Q_OBJECT

private slots:
    void startWritesTheStartupEntries();
};

void TestSmoke::startWritesTheStartupEntries()
{
    const QString logPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs/log_")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
    // There must be no log from earlier today, or the first two lines read below could belong to
    // another start.
    QVERIFY(!QFile::exists(logPath));

    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {});
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));

    auto logText = [&] {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("INFO: Application started")), 60000);
    // Let the window come up, then stop the app the way a session manager would.
    QTest::qWait(1500);
    QCOMPARE(app.state(), QProcess::Running);
    app.terminate();
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY2(app.exitCode() == 0, app.readAll().constData());

    const QStringList lines = logText().split(u'\n', Qt::SkipEmptyParts);
    // Guards the two index accesses below.
    QVERIFY(lines.size() >= 2);
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] "));
    QVERIFY(stamp.match(lines[0]).hasMatch());
    // The stamp takes 22 characters: two brackets, 19 for a date and time such as 2024-03-05
    // 14:07:09, and one space. The message starts right after it.
    QCOMPARE(lines[0].mid(22), QStringLiteral("Logging service initialized"));
    QCOMPARE(lines[1].mid(22), QStringLiteral("INFO: Application started"));
}

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
