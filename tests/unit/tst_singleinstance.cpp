#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace lumarquill;
using namespace std::chrono_literals;

// Child mode: this program started again to hold a library folder from another process until it is killed.
// "instance" claims it as the application does (lock and socket), "lock" takes only the lock file, like a holder
// that is stuck before it listens.
namespace
{
constexpr char holdArgument[] = "--hold";

int holdLibrary(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString folder = QString::fromLocal8Bit(argv[3]);
    SingleInstance instance(folder);
    QLockFile lock(folder + QStringLiteral("/lumarquill.lock"));
    const bool held = mode == QStringLiteral("instance") ? instance.claim() == SingleInstance::Outcome::Primary : lock.tryLock(0);
    std::printf(held ? "holding\n" : "refused\n");
    std::fflush(stdout);
    return held ? QCoreApplication::exec() : 1;
}
}

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondClaimHandsOverToTheFirst();
    void foldersAreIndependent();
    void deadHolderIsTakenOver_data();
    void deadHolderIsTakenOver();
    void liveHolderThatDoesNotListenIsNotRunOver();
    void unwritableFolderRunsUnguarded();

private:
    // Starts a child that holds folder in the given mode; it runs until the test kills it.
    void startHolder(QProcess &child, const QString &mode, const QString &folder);
};

void TestSingleInstance::startHolder(QProcess &child, const QString &mode, const QString &folder)
{
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(holdArgument), mode, folder});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 30000);
    QCOMPARE(child.readLine(), QByteArray("holding\n"));
}

void TestSingleInstance::secondClaimHandsOverToTheFirst()
{
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/data/lumarquill");
    SingleInstance first(folder);
    QCOMPARE(first.claim(), SingleInstance::Outcome::Primary);
    QVERIFY(QFile::exists(first.lockFilePath()));
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    SingleInstance second(folder);
    QCOMPARE(second.claim(), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(activations.size(), 1);

    // Every later launch is heard, not only the first one.
    SingleInstance third(folder);
    QCOMPARE(third.claim(), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(activations.size(), 2);
}

void TestSingleInstance::foldersAreIndependent()
{
    QTemporaryDir homeA;
    QTemporaryDir homeB;
    SingleInstance a(homeA.path() + QStringLiteral("/lumarquill"));
    SingleInstance b(homeB.path() + QStringLiteral("/lumarquill"));
    QCOMPARE(a.claim(), SingleInstance::Outcome::Primary);
    QCOMPARE(b.claim(), SingleInstance::Outcome::Primary);
    QVERIFY(a.serverName() != b.serverName());
}

void TestSingleInstance::deadHolderIsTakenOver_data()
{
    QTest::addColumn<QString>("mode");
    // A killed instance leaves its lock file and its socket file behind; a holder killed before it listened
    // leaves the lock alone.
    QTest::newRow("lock and socket left") << QStringLiteral("instance");
    QTest::newRow("lock left") << QStringLiteral("lock");
}

void TestSingleInstance::deadHolderIsTakenOver()
{
    QFETCH(QString, mode);
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(folder));

    QProcess holder;
    startHolder(holder, mode, folder);
    if (QTest::currentTestFailed())
        return;
    holder.kill(); // SIGKILL: no clean-up runs
    QVERIFY(holder.waitForFinished(30000));
    QVERIFY(QFile::exists(folder + QStringLiteral("/lumarquill.lock")));

    SingleInstance successor(folder);
    QCOMPARE(successor.claim(1s), SingleInstance::Outcome::Primary);
    QCOMPARE(successor.errorString(), QString());

    // The successor really listens: a later launch reaches it, not the dead holder's socket.
    QSignalSpy activations(&successor, &SingleInstance::activationRequested);
    SingleInstance later(folder);
    QCOMPARE(later.claim(), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(activations.size(), 1);
}

void TestSingleInstance::liveHolderThatDoesNotListenIsNotRunOver()
{
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(folder));
    QProcess holder;
    startHolder(holder, QStringLiteral("lock"), folder);
    if (QTest::currentTestFailed())
        return;

    SingleInstance second(folder);
    QCOMPARE(second.claim(300ms), SingleInstance::Outcome::NoAnswer);
    QVERIFY(second.errorString().contains(second.lockFilePath()));

    holder.kill();
    holder.waitForFinished(30000);
}

void TestSingleInstance::unwritableFolderRunsUnguarded()
{
    // A plain file where the folder should be: no lock can be made there, whoever runs the test.
    QTemporaryDir home;
    QFile blocker(home.path() + QStringLiteral("/lumarquill"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SingleInstance instance(blocker.fileName());
    QCOMPARE(instance.claim(300ms), SingleInstance::Outcome::Unguarded);
    QVERIFY(!instance.errorString().isEmpty());
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], holdArgument) == 0)
        return holdLibrary(argc, argv);
    QCoreApplication application(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
