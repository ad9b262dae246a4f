// The picker's memory of use in usage.json: it survives a restart, a damaged file is kept aside and logged, a
// kill during a write leaves a complete file, the file is private, and prompts that left the library are dropped.
#include "filemode.h"
#include "picker/usagestore.h"
#include "storetesthelpers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

#include <sys/stat.h>

using namespace storetest;
using namespace lumarquill::picker;

namespace
{
const char *childVariable = "LUMARQUILL_PICKERUSAGE_FILE";
const QDateTime start(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

QString idOf(int n)
{
    return u"prompt-%1-"_qs.arg(n) + u"x"_qs.repeated(60);
}

// Records uses without end: many prompts, so that each write of the file takes a while.
int runChild(int argc, char **argv, const QString &path)
{
    QCoreApplication application(argc, argv);
    LogService log({[] { return QDateTime::currentDateTime(); }, [] { return std::optional<QString>(); }});
    UsageStore usage(path, {&log});
    QEventLoop reading;
    QObject::connect(&usage, &UsageStore::loaded, &reading, &QEventLoop::quit);
    usage.load();
    reading.exec();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int round = 0;; ++round) {
        for (int n = 0; n < 50; ++n)
            usage.recordUse(idOf(round * 7 + n), start.addSecs(round));
        usage.waitForWrites();
    }
}

LogService quietLog(const QString &documents)
{
    return LogService({[] { return QDateTime::currentDateTime(); }, [documents] { return std::optional<QString>(documents); }});
}

// Reads the file as the application does, on the writer thread, and waits until the read has ended.
void loadNow(UsageStore &usage)
{
    QSignalSpy loaded(&usage, &UsageStore::loaded);
    usage.load();
    QVERIFY(loaded.wait(10000));
}

// The whole log of today, written by the service given.
QString logText(LogService &log)
{
    return QString::fromUtf8(readBytes(log.logFilePath()));
}
}

class TestPickerUsage : public QObject
{
    Q_OBJECT

private slots:
    void survivesARestartAndIsPrivate();
    void aDamagedFileIsKeptAsideAndLogged_data();
    void aDamagedFileIsKeptAsideAndLogged();
    void promptsThatLeftTheLibraryAreDropped();
    void aFailedWriteIsReportedAndRetriedByTheNextUse();
    void killedWhileWritingLeavesACompleteFile();
    void readsOnTheWriterThreadAndKeepsUsesRecordedMeanwhile();
    void aFileThatIsNotRegularOrTooLargeIsNotRead_data();
    void aFileThatIsNotRegularOrTooLargeIsNotRead();
};

void TestPickerUsage::survivesARestartAndIsPrivate()
{
    QTemporaryDir home;
    const QString path = home.path() + u"/new/lumarquill/usage.json"_qs;
    LogService log = quietLog(home.path());
    {
        UsageStore usage(path, {&log});
        loadNow(usage); // no file yet: nothing
        QVERIFY(usage.entries().isEmpty());
        usage.recordUse(u"a"_qs, start);
        usage.recordUse(u"a"_qs, start.addDays(1));
        usage.recordUse(u"b"_qs, start);
        // An older use does not move the last one back.
        usage.recordUse(u"a"_qs, start.addDays(-3));
    }
    if (filesHaveUnixModes) {
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(fileMode(QFileInfo(path).path()), 0700);
    }
    UsageStore again(path, {&log});
    QSignalSpy changed(&again, &UsageStore::changed);
    loadNow(again);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(again.entries().value(u"a"_qs), (UsageEntry{3, start.addDays(1)}));
    QCOMPARE(again.entries().value(u"b"_qs), (UsageEntry{1, start}));
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{u"usage.json"_qs});
}

void TestPickerUsage::aDamagedFileIsKeptAsideAndLogged_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QStringList>("kept"); // the entries that could still be read
    QTest::addColumn<bool>("linked");      // the usage file is a symbolic link to the damaged file

    QTest::newRow("not JSON") << QByteArray(R"({"format":1,"prompts":{"a":{"count":2,)") << QStringList{} << false;
    QTest::newRow("another shape") << QByteArray(R"([1,2,3])") << QStringList{} << false;
    QTest::newRow("one entry broken") << QByteArray(R"({"format":1,"prompts":{"a":{"count":2,"lastUsed":"2026-04-01T10:00:00.000Z"},)"
                                                    R"("b":{"count":-1,"lastUsed":"2026-04-01T10:00:00.000Z"},"c":{"count":1,"lastUsed":"soon"}}})")
                                      << QStringList{u"a"_qs} << false;
    // The file the link names is what is kept, not the link, through which the next write goes.
    QTest::newRow("not JSON, behind a link") << QByteArray(R"({"format":1,"prompts":{"a":{"count":2,)") << QStringList{} << true;
}

void TestPickerUsage::aDamagedFileIsKeptAsideAndLogged()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QStringList, kept);
    QFETCH(bool, linked);
#ifdef Q_OS_WIN
    if (linked)
        QSKIP("QFile::link makes a shortcut on Windows, not a symbolic link");
#endif
    QTemporaryDir home;
    const QString path = home.path() + u"/lumarquill/usage.json"_qs;
    const QString target = linked ? home.path() + u"/synced/usage.json"_qs : path;
    QVERIFY(writeBytes(target, damaged));
    if (linked) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(QFile::link(target, path));
    }
    LogService log = quietLog(home.path());
    log.init();
    UsageStore usage(path, {&log});
    loadNow(usage);
    QCOMPARE(usage.entries().keys(), kept);

    // Kept whole under another name before anything replaces it, and said so in the log.
    const QDir folder(QFileInfo(path).path());
    const QStringList aside = folder.entryList({u"usage.unreadable-*.json"_qs}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readBytes(folder.filePath(aside.front())), damaged);
    QVERIFY2(logText(log).contains(u"WARNING: The usage file "_qs + path + u" cannot be read"_qs), qPrintable(logText(log)));
    QVERIFY(logText(log).contains(folder.filePath(aside.front())));

    // The next use writes a good file; the damaged one stays aside.
    usage.recordUse(u"z"_qs, start);
    usage.waitForWrites();
    UsageStore again(path, {&log});
    loadNow(again);
    QCOMPARE(again.entries().size(), kept.size() + 1);
    QCOMPARE(readBytes(folder.filePath(aside.front())), damaged);
    QCOMPARE(folder.entryList({u"usage.unreadable-*.json"_qs}, QDir::Files).size(), 1);
    QCOMPARE(QFileInfo(path).isSymLink(), linked);
}

void TestPickerUsage::promptsThatLeftTheLibraryAreDropped()
{
    QTemporaryDir home;
    const QString path = home.path() + u"/usage.json"_qs;
    LogService log = quietLog(home.path());
    UsageStore usage(path, {&log});
    usage.recordUse(u"kept"_qs, start);
    usage.recordUse(u"deleted"_qs, start);
    usage.waitForWrites();
    // Until the library is known, nothing is dropped.
    UsageStore before(path, {&log});
    loadNow(before);
    QCOMPARE(before.entries().size(), 2);

    usage.setLibrary({makePrompt(u"kept"_qs, u"Kept"_qs), makePrompt(u"new"_qs, u"New"_qs)});
    usage.recordUse(u"new"_qs, start);
    usage.waitForWrites();
    UsageStore after(path, {&log});
    loadNow(after);
    QStringList ids = after.entries().keys();
    ids.sort();
    QCOMPARE(ids, (QStringList{u"kept"_qs, u"new"_qs}));
    // The store in memory lets go of it too.
    QTRY_VERIFY(!usage.entries().contains(u"deleted"_qs));
    QCOMPARE(usage.entries().size(), 2);
}

void TestPickerUsage::aFailedWriteIsReportedAndRetriedByTheNextUse()
{
    QTemporaryDir home;
    const QString path = home.path() + u"/usage.json"_qs;
    LogService log = quietLog(home.path());
    log.init();
    FaultyDisk disk;
    disk.fail(u"No space left on device"_qs);
    UsageStore usage(path, {&log, disk.writeFunction()});
    QSignalSpy failed(&usage, &UsageStore::writeFailed);
    usage.recordUse(u"a"_qs, start);
    usage.waitForWrites();
    QVERIFY(failed.wait(2000));
    QCOMPARE(failed.front().front().toString(), u"No space left on device"_qs);
    QVERIFY(!QFile::exists(path));
    QVERIFY(logText(log).contains(u"ERROR: The usage file "_qs + path + u" could not be written"_qs));

    disk.heal();
    usage.recordUse(u"b"_qs, start);
    usage.waitForWrites();
    UsageStore again(path, {&log});
    loadNow(again);
    QCOMPARE(again.entries().size(), 2); // the use that failed to be written is in the next write
}

void TestPickerUsage::killedWhileWritingLeavesACompleteFile()
{
    QTemporaryDir home;
    const QString path = home.path() + u"/lumarquill/usage.json"_qs;
    LogService log = quietLog(home.path());
    QRandomGenerator random(20260501); // the same kill moments on every run
    qsizetype lastCount = 0;
    for (int round = 0; round < 15; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), path);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY2(child.waitForReadyRead(60000), "the child never started");
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        QTest::qSleep(int(random.bounded(5, 150)));
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        // Whatever moment it died at, the file is complete: nothing kept aside, nothing lost.
        UsageStore usage(path, {&log});
        loadNow(usage);
        QVERIFY2(QDir(QFileInfo(path).path()).entryList({u"usage.unreadable-*"_qs}).isEmpty(), qPrintable(u"round %1"_qs.arg(round)));
        QVERIFY(usage.entries().size() >= lastCount);
        lastCount = usage.entries().size();
    }
    QVERIFY(lastCount > 0); // the children did write
}

void TestPickerUsage::readsOnTheWriterThreadAndKeepsUsesRecordedMeanwhile()
{
    QTemporaryDir home;
    const QString path = home.path() + u"/usage.json"_qs;
    LogService log = quietLog(home.path());
    {
        UsageStore earlier(path, {&log});
        earlier.recordUse(u"a"_qs, start);
        earlier.recordUse(u"a"_qs, start);
    }
    UsageStore usage(path, {&log});
    QSignalSpy loaded(&usage, &UsageStore::loaded);
    usage.load();
    // The UI thread goes on at once; a copy made before the file is read neither waits nor replaces the file.
    QVERIFY(usage.entries().isEmpty());
    usage.recordUse(u"a"_qs, start.addDays(1));
    usage.recordUse(u"b"_qs, start);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(usage.entries().value(u"a"_qs), (UsageEntry{3, start.addDays(1)}));
    QCOMPARE(usage.entries().value(u"b"_qs), (UsageEntry{1, start}));
    usage.waitForWrites();
    UsageStore again(path, {&log});
    loadNow(again);
    QCOMPARE(again.entries(), usage.entries());
}

void TestPickerUsage::aFileThatIsNotRegularOrTooLargeIsNotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("keptAside");
    // A pipe would hold the read (and every write behind it) for good; it is left alone and nothing replaces it.
    QTest::newRow("pipe") << u"pipe"_qs << u"(it is not a regular file); it is left as it is and use is not saved"_qs << false;
    QTest::newRow("folder") << u"folder"_qs << u"(it is not a regular file); it is left as it is and use is not saved"_qs << false;
    // A file past the limit is kept whole, aside, and use starts afresh.
    QTest::newRow("too large") << u"large"_qs << u"(it is larger than 64 bytes); it is kept as "_qs << true;
}

void TestPickerUsage::aFileThatIsNotRegularOrTooLargeIsNotRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    QFETCH(bool, keptAside);
    QTemporaryDir home;
    const QString path = home.path() + u"/usage.json"_qs;
    const QByteArray large = R"({"format":1,"prompts":{"a":{"count":2,"lastUsed":"2026-04-01T10:00:00.000Z"}}})";
    if (kind == u"pipe"_qs) {
#ifdef Q_OS_WIN
        QSKIP("Windows has no named pipes among files");
#else
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    }
    if (kind == u"folder"_qs)
        QVERIFY(QDir().mkdir(path));
    if (kind == u"large"_qs)
        QVERIFY(writeBytes(path, large));
    LogService log = quietLog(home.path());
    log.init();
    UsageStore usage(path, {.log = &log, .writeFile = {}, .maxFileSize = 64});
    loadNow(usage);
    QVERIFY(usage.entries().isEmpty());
    QVERIFY2(logText(log).contains(u"WARNING: The usage file "_qs + path + u" cannot be read "_qs + logged), qPrintable(logText(log)));

    usage.recordUse(u"z"_qs, start);
    usage.waitForWrites();
    const QStringList aside = QDir(home.path()).entryList({u"usage.unreadable-*.json"_qs}, QDir::Files);
    QCOMPARE(aside.size(), keptAside ? 1 : 0);
    if (keptAside) {
        QCOMPARE(readBytes(home.path() + u'/' + aside.front()), large);
        UsageStore again(path, {&log});
        loadNow(again);
        QCOMPARE(again.entries().keys(), QStringList{u"z"_qs});
    } else {
        QVERIFY(!QFileInfo(path).isFile());
    }
}

int main(int argc, char **argv)
{
    const QString childPath = qEnvironmentVariable(childVariable);
    if (!childPath.isEmpty())
        return runChild(argc, argv, childPath);
    QCoreApplication application(argc, argv);
    TestPickerUsage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pickerusage.moc"
