#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QLocalSocket>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include "platform/windows/pipeowner.h"
#endif

using namespace lumarquill;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace
{
// Points $XDG_RUNTIME_DIR elsewhere (or nowhere, for an empty value) for one test.
class RuntimeFolder
{
public:
    explicit RuntimeFolder(const QString &path)
        : m_saved(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (path.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", m_saved); }
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

private:
    QByteArray m_saved;
};

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

#ifdef Q_OS_UNIX
// The name in the shared temporary folder that a socket path too long to bind once went to: anyone can compute
// it from the user's number and the library's path.
QString computableSharedName(const QString &folder)
{
    const QByteArray key = (QString::number(::getuid()) + u'\n' + QFileInfo(folder).canonicalFilePath()).toUtf8();
    return QDir::tempPath() + QStringLiteral("/lumarquill-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}
#endif
}

// Child mode: this program started again to hold a library folder from another process until it is killed.
// "instance" claims it as the application does (lock and socket) and cannot open a picker; "picker" opens one
// when asked (it says so on its output); "refuse" answers a picker request with the reason given after the folder;
// "lock" takes only the lock file, like a holder that is stuck before it listens; "older" takes the lock and
// listens as a holder from before the picker request did: it reads one line and hangs up; "squat" only listens on
// the name, as another program that made it first; "launch" is a later launch that asks for the picker and says
// how that went; "files" previews and exports the files later launches name, answering with the reason (none:
// done), and says which file it was given, in hexadecimal UTF-8.
namespace
{
constexpr char holdArgument[] = "--hold";

int holdLibrary(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Qt's arguments, not argv: on Windows argv holds them in the ANSI code page, which has no room for most
    // Chinese characters.
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.at(2);
    const QString folder = arguments.at(3);
    const QString reason = arguments.size() > 4 ? arguments.at(4) : QString();
    SingleInstance instance(folder);
    QLockFile lock(instance.lockFilePath());
    QLocalServer older;
    bool held = false;
    if (mode == QStringLiteral("launch")) {
        const bool handedOver = instance.claim(SingleInstance::Request::OpenPicker, 2s) == SingleInstance::Outcome::HandedOver;
        std::printf("%s\n", handedOver ? "handed over" : qPrintable(instance.errorString()));
        return 0;
    }
    if (mode == QStringLiteral("lock")) {
        held = lock.tryLock(0);
    } else if (mode == QStringLiteral("squat")) {
        held = older.listen(instance.serverName());
    } else if (mode == QStringLiteral("older")) {
        QLocalServer::removeServer(instance.serverName());
        held = QDir().mkpath(QFileInfo(instance.lockFilePath()).path()) && lock.tryLock(0) && older.listen(instance.serverName());
        QObject::connect(&older, &QLocalServer::newConnection, &older, [&older] {
            QLocalSocket *socket = older.nextPendingConnection();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                if (socket->canReadLine()) {
                    socket->readLine();
                    socket->disconnectFromServer();
                }
            });
        });
    } else {
        held = instance.claim() == SingleInstance::Outcome::Primary;
        if (mode == QStringLiteral("files")) {
            const auto told = [](const char *what, const QString &file) {
                std::printf("%s %s\n", what, file.toUtf8().toHex().constData());
                std::fflush(stdout);
            };
            instance.setImportHandler([reason, told](const QString &file, SingleInstance::PickerAnswer answer) {
                told("import", file);
                answer(reason);
            });
            instance.setExportHandler([reason, told](const QString &file, SingleInstance::ExportAnswer answer) {
                told("export", file);
                answer(reason.isEmpty(), reason.isEmpty() ? QStringLiteral("3 prompts written to ") + file : reason);
            });
        }
        if (mode == QStringLiteral("picker") || mode == QStringLiteral("refuse")) {
            instance.setPickerHandler([reason](SingleInstance::PickerAnswer answer) {
                std::printf("picker asked for\n");
                std::fflush(stdout);
                answer(reason);
            });
        }
    }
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
    void lockAndSocketStayOutOfTheLibraryFolder();
    void withoutAPrivateRuntimeFolderTheLibraryFolderGuards_data();
    void withoutAPrivateRuntimeFolderTheLibraryFolderGuards();
    void aLongPathKeepsTheSocketPrivate_data();
    void aLongPathKeepsTheSocketPrivate();
    void aLongPathWithoutProcStillHandsOver();
    void lockFromAnotherHostIsNotOurs();
    void aPipeNameOthersCanComputeKeepsNoLaterLaunchOut();
    void aPipeMadeFirstByAnotherProgramIsNotJoined();
    void aRecordLeftByAKilledInstanceMisleadsNoLaterLaunch_data();
    void aRecordLeftByAKilledInstanceMisleadsNoLaterLaunch();
    void pickerRequestIsAnswered_data();
    void pickerRequestIsAnswered();
    void fileRequestCarriesThePath_data();
    void fileRequestCarriesThePath();

private:
    // Starts a child that holds folder in the given mode; it runs until the test kills it.
    void startHolder(QProcess &child, const QString &mode, const QString &folder, const QString &reason = {});
};

void TestSingleInstance::startHolder(QProcess &child, const QString &mode, const QString &folder, const QString &reason)
{
    QStringList arguments{QString::fromLatin1(holdArgument), mode, folder};
    if (!reason.isEmpty())
        arguments.append(reason);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 30000);
    // Windows writes the line end as CR LF.
    QCOMPARE(child.readLine().trimmed(), QByteArray("holding"));
}

void TestSingleInstance::secondClaimHandsOverToTheFirst()
{
#ifdef Q_OS_WIN
    QSKIP("both instances share one thread here, and under Wine a named pipe takes no bytes until its other end reads; the Windows end-to-end leg hands over between two processes");
#endif
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/data/lumarquill");
    SingleInstance first(folder);
    QCOMPARE(first.claim(), SingleInstance::Outcome::Primary);
    QVERIFY2(first.errorString().isEmpty(), qPrintable(first.errorString()));
    QVERIFY(QFile::exists(first.lockFilePath()));
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    SingleInstance second(folder);
    const SingleInstance::Outcome secondOutcome = second.claim();
    QVERIFY2(secondOutcome == SingleInstance::Outcome::HandedOver, qPrintable(second.errorString()));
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
    SingleInstance successor(folder);
    QVERIFY(QFile::exists(successor.lockFilePath()));
    QCOMPARE(successor.claim(1s), SingleInstance::Outcome::Primary);
    QCOMPARE(successor.errorString(), QString());

    // The successor really listens: a later launch reaches it, not the dead holder's socket. (Not in one thread
    // under Wine, where a named pipe takes no bytes until its other end reads.)
#ifndef Q_OS_WIN
    QSignalSpy activations(&successor, &SingleInstance::activationRequested);
    SingleInstance later(folder);
    QCOMPARE(later.claim(), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(activations.size(), 1);
#endif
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
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the lock in the local application-data folder, whatever the library folder is");
#endif
    // A plain file where the folder should be: no lock can be made there, whoever runs the test.
    QTemporaryDir home;
    const RuntimeFolder none{QString()};
    QFile blocker(home.path() + QStringLiteral("/lumarquill"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SingleInstance instance(blocker.fileName());
    QCOMPARE(instance.claim(300ms), SingleInstance::Outcome::Unguarded);
    QVERIFY(!instance.errorString().isEmpty());
}

void TestSingleInstance::lockAndSocketStayOutOfTheLibraryFolder()
{
#ifdef Q_OS_WIN
    QSKIP("the runtime folder is $XDG_RUNTIME_DIR; Windows keeps the lock in the local application-data folder");
#endif
    // A sync client carries the library folder to other machines; what guards it here must not travel.
    QTemporaryDir home;
    // Short, as a real runtime folder's path is: a socket's path has room for about a hundred bytes.
    QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/r-XXXXXX"));
    QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const RuntimeFolder guard(runtime.path());
    const QString folderA = home.path() + QStringLiteral("/a/lumarquill");
    const QString folderB = home.path() + QStringLiteral("/b/lumarquill");
    QVERIFY(QDir().mkpath(folderA));
    SingleInstance a(folderA);
    SingleInstance b(folderB);
    QCOMPARE(a.claim(), SingleInstance::Outcome::Primary);
    QCOMPARE(b.claim(), SingleInstance::Outcome::Primary);
    QCOMPARE(a.errorString(), QString());

    QCOMPARE(entries(folderA), QStringList());
    QVERIFY2(a.lockFilePath().startsWith(runtime.path() + u'/'), qPrintable(a.lockFilePath()));
    QVERIFY2(a.serverName().startsWith(runtime.path() + u'/'), qPrintable(a.serverName()));
    // Keyed by the library: two folders have two locks in the one runtime folder.
    QVERIFY(a.lockFilePath() != b.lockFilePath());
    QVERIFY(a.serverName() != b.serverName());

    QSignalSpy activations(&a, &SingleInstance::activationRequested);
    SingleInstance later(folderA);
    QCOMPARE(later.claim(), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(activations.size(), 1);
}

void TestSingleInstance::withoutAPrivateRuntimeFolderTheLibraryFolderGuards_data()
{
    QTest::addColumn<QString>("runtimeKind");
    QTest::newRow("unset") << QString();
    QTest::newRow("missing") << QStringLiteral("missing");
    // A runtime folder others can enter is no safer than the shared temporary folder.
    QTest::newRow("open to others") << QStringLiteral("open");
}

void TestSingleInstance::withoutAPrivateRuntimeFolderTheLibraryFolderGuards()
{
#ifdef Q_OS_WIN
    QSKIP("the runtime folder is $XDG_RUNTIME_DIR; Windows keeps the lock in the local application-data folder");
#endif
    QFETCH(QString, runtimeKind);
    QTemporaryDir home;
    QString runtime;
    if (runtimeKind == QStringLiteral("missing"))
        runtime = home.path() + QStringLiteral("/no-such-folder");
    if (runtimeKind == QStringLiteral("open")) {
        runtime = home.path() + QStringLiteral("/open");
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    }
    const RuntimeFolder guard(runtime);
    const QString folder = home.path() + QStringLiteral("/lumarquill");

    SingleInstance first(folder);
    QCOMPARE(first.claim(), SingleInstance::Outcome::Primary);
    QCOMPARE(first.errorString(), QString());
    // Not a guessable name in the shared temporary folder, where another user could bind it first.
    QCOMPARE(first.lockFilePath(), folder + QStringLiteral("/lumarquill.lock"));
    QCOMPARE(first.serverName(), folder + QStringLiteral("/lumarquill.socket"));

    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    SingleInstance later(folder);
    QCOMPARE(later.claim(), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(activations.size(), 1);
}

void TestSingleInstance::aLongPathKeepsTheSocketPrivate_data()
{
    QTest::addColumn<bool>("inRuntimeFolder"); // where the lock and the socket go
    QTest::newRow("long runtime folder") << true;
    QTest::newRow("long library folder, no runtime folder") << false;
}

void TestSingleInstance::aLongPathKeepsTheSocketPrivate()
{
#ifndef Q_OS_LINUX
    QSKIP("a socket's path has room for about a hundred bytes on Linux; Windows has named pipes");
#else
    QFETCH(bool, inRuntimeFolder);
    QTemporaryDir home;
    const QString longName(90, u'n');
    const QString runtime = inRuntimeFolder ? QString(home.path() + u'/' + longName) : QString();
    if (inRuntimeFolder)
        QVERIFY(QDir().mkdir(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const RuntimeFolder guard(runtime);
    const QString folder = home.path() + (inRuntimeFolder ? QString() : QString(u'/' + longName)) + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(folder));
    const QString guardFolder = inRuntimeFolder ? runtime : folder;

    // Another user takes the computable name first. A folder with something in it there can be neither removed
    // nor bound over, whoever this test runs as (root included), as another user's socket could not be.
    const QString taken = computableSharedName(folder);
    QVERIFY(QDir().mkpath(taken + QStringLiteral("/theirs")));

    const QString socket = SingleInstance(folder).serverName();
    QVERIFY2(socket.startsWith(guardFolder + u'/'), qPrintable(socket));
    QVERIFY(QFile::encodeName(socket).size() >= 108);

    // A later launch, as the desktop's shortcut starts it, reaches the running instance.
    QProcess holder;
    startHolder(holder, QStringLiteral("picker"), folder);
    if (QTest::currentTestFailed())
        return;
    const auto stopHolder = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished(30000);
    });
    QVERIFY(QFileInfo::exists(socket));
    SingleInstance later(folder);
    QCOMPARE(later.claim(SingleInstance::Request::OpenPicker, 2s), SingleInstance::Outcome::HandedOver);
    QCOMPARE(later.errorString(), QString());
    QTRY_VERIFY(holder.canReadLine());
    QCOMPARE(holder.readLine().trimmed(), QByteArray("picker asked for"));
    QVERIFY(QFileInfo::exists(taken + QStringLiteral("/theirs")));
#endif
}

void TestSingleInstance::aLongPathWithoutProcStillHandsOver()
{
#ifndef Q_OS_LINUX
    QSKIP("a socket's path has room for about a hundred bytes on Linux; Windows has named pipes");
#elif defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reads /proc as the holder starts, and this test hides it");
#else
    // Some containers and chroots have no /proc. Each process here runs in a mount namespace of its own with an
    // empty folder over /proc, where the user may mount one.
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QStringList withoutProc{QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
        QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("mount -t tmpfs none /proc && test ! -e /proc/self && exec \"$0\" \"$@\"")};
    if (unshare.isEmpty() || QProcess::execute(unshare, withoutProc + QStringList{QStringLiteral("true")}) != 0)
        QSKIP("no mount namespace of its own for a process here (unshare)");
    QTemporaryDir home;
    const QString folder = home.path() + u'/' + QString(90, u'n') + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(folder));
    const RuntimeFolder guard({});
    const QStringList hold = withoutProc + QStringList{QCoreApplication::applicationFilePath(), QString::fromLatin1(holdArgument)};

    QProcess holder;
    holder.start(unshare, hold + QStringList{QStringLiteral("picker"), folder});
    QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine() || holder.state() == QProcess::NotRunning, 30000);
    const auto stopHolder = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished(30000);
    });
    QCOMPARE(holder.readLine().trimmed(), QByteArray("holding"));
    QProcess later;
    later.start(unshare, hold + QStringList{QStringLiteral("launch"), folder});
    QVERIFY(later.waitForFinished(30000));
    QCOMPARE(later.readAll().trimmed(), QByteArray("handed over"));
    QTRY_VERIFY(holder.canReadLine());
    QCOMPARE(holder.readLine().trimmed(), QByteArray("picker asked for"));
    // Nothing under the computable name in the shared temporary folder.
    QVERIFY(!QFileInfo::exists(computableSharedName(folder)));
#endif
}

void TestSingleInstance::lockFromAnotherHostIsNotOurs()
{
    // Without a runtime folder the lock sits in the library folder, and a sync client may bring one from another
    // machine. It names a process that may well run here under the same number: this test's own.
    QTemporaryDir home;
    const RuntimeFolder none{QString()};
    const QString folder = home.path() + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(folder));
    // In the library folder here; on Windows in the local application-data folder.
    const QString lockPath = SingleInstance(folder).lockFilePath();
    QVERIFY(QDir().mkpath(QFileInfo(lockPath).path()));
    QByteArray contents;
    {
        QLockFile own(lockPath);
        QVERIFY(own.tryLock(0));
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    QList<QByteArray> lines = contents.split('\n');
    QVERIFY(lines.size() >= 3);
    lines[2] = "another-machine.example";
    QFile carried(lockPath);
    QVERIFY(carried.open(QIODevice::WriteOnly));
    carried.write(lines.join('\n'));
    carried.close();

    SingleInstance instance(folder);
    QCOMPARE(instance.claim(300ms), SingleInstance::Outcome::Primary);
    qint64 pid = 0;
    QString host;
    QString application;
    QLockFile reread(lockPath);
    QVERIFY(reread.getLockInfo(&pid, &host, &application));
    // Windows names the computer in capitals there.
    QVERIFY2(host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0, qPrintable(host));
}

void TestSingleInstance::aPipeNameOthersCanComputeKeepsNoLaterLaunchOut()
{
#ifndef Q_OS_WIN
    QSKIP("a named pipe of any name can be made by anyone; the socket here is in a folder only this user can enter");
#else
    // Another program (on a shared machine, another user's) makes a pipe under the name anyone can compute from the
    // user's name and the library's path, before Lumarquill starts.
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/lumarquill");
    QProcess squatter;
    startHolder(squatter, QStringLiteral("squat"), folder);
    if (QTest::currentTestFailed())
        return;
    const auto stopSquatter = qScopeGuard([&squatter] {
        squatter.kill();
        squatter.waitForFinished(30000);
    });
    QProcess holder;
    startHolder(holder, QStringLiteral("picker"), folder);
    if (QTest::currentTestFailed())
        return;
    const auto stopHolder = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished(30000);
    });

    SingleInstance later(folder);
    QCOMPARE(later.claim(SingleInstance::Request::OpenPicker, 2s), SingleInstance::Outcome::HandedOver);
    QTRY_VERIFY(holder.canReadLine());
    QCOMPARE(holder.readLine().trimmed(), QByteArray("picker asked for"));
#endif
}

void TestSingleInstance::aPipeMadeFirstByAnotherProgramIsNotJoined()
{
#ifndef Q_OS_WIN
    QSKIP("a named pipe of any name can be made by anyone; the socket here is in a folder only this user can enter");
#else
    // Joined, a pipe would hand later launches to its maker as often as to this instance. When the maker is
    // another user, a later launch refuses it, which Wine, running every program as one user, cannot show.
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/lumarquill");
    QProcess squatter;
    startHolder(squatter, QStringLiteral("squat"), folder);
    if (QTest::currentTestFailed())
        return;
    const auto stopSquatter = qScopeGuard([&squatter] {
        squatter.kill();
        squatter.waitForFinished(30000);
    });
    const QString taken = SingleInstance(folder).serverName();
    QVERIFY(!pipeowner::FirstInstance(taken));

    // Nor is a pipe this process made first joined again.
    const QString free = taken + QStringLiteral("-free");
    const pipeowner::FirstInstance first(free);
    QVERIFY(first);
    QVERIFY(!pipeowner::FirstInstance(free));
#endif
}

void TestSingleInstance::aRecordLeftByAKilledInstanceMisleadsNoLaterLaunch_data()
{
    QTest::addColumn<QString>("mode"); // the holder that runs after the killed one
    QTest::addColumn<bool>("readMeanwhile"); // a later launch has the old record open while that holder starts
    QTest::newRow("holder of an older version, on the key itself") << QStringLiteral("older") << false;
    QTest::newRow("holder recording its name while the old record is read") << QStringLiteral("instance") << true;
}

void TestSingleInstance::aRecordLeftByAKilledInstanceMisleadsNoLaterLaunch()
{
#ifndef Q_OS_WIN
    QSKIP("the pipe's name is recorded on Windows only");
#else
    QFETCH(QString, mode);
    QFETCH(bool, readMeanwhile);
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/lumarquill");
    const QFileInfo lock(SingleInstance(folder).lockFilePath());
    const QString record = lock.path() + u'/' + lock.completeBaseName() + QStringLiteral(".pipe");
    {
        QProcess killed;
        startHolder(killed, QStringLiteral("instance"), folder);
        if (QTest::currentTestFailed())
            return;
        killed.kill();
        QVERIFY(killed.waitForFinished(30000));
    }
    QVERIFY(QFile::exists(record));

    QFile reader(record);
    if (readMeanwhile)
        QVERIFY(reader.open(QIODevice::ReadOnly));
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(holdArgument), mode, folder});
    QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
    const auto stopHolder = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished(30000);
    });
    if (readMeanwhile) {
        // Closed once the holder has taken the lock (the killed one's is there still) and tried to record its
        // pipe's name.
        const auto lockHolder = [&lock] {
            qint64 pid = 0;
            return QLockFile(lock.filePath()).getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), holder.processId(), 30000);
        static_cast<void>(QTest::qWaitFor([&holder] { return holder.canReadLine(); }, 500));
        reader.close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine() || holder.state() == QProcess::NotRunning, 30000);
    QCOMPARE(holder.readLine().trimmed(), QByteArray("holding"));

    SingleInstance later(folder);
    QCOMPARE(later.claim(2s), SingleInstance::Outcome::HandedOver);
    QCOMPARE(later.errorString(), QString());
#endif
}

void TestSingleInstance::pickerRequestIsAnswered_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason"); // what a refusing holder says
    QTest::addColumn<SingleInstance::Outcome>("outcome");
    QTest::addColumn<QString>("error"); // a regular expression errorString must match
    QTest::addColumn<bool>("asked"); // whether the holder's picker was asked for

    QTest::newRow("opened") << QStringLiteral("picker") << QString() << SingleInstance::Outcome::HandedOver << QString() << true;
    QTest::newRow("refused, with the holder's reason")
        << QStringLiteral("refuse") << QStringLiteral("no picker here") << SingleInstance::Outcome::Refused << QStringLiteral("no picker here")
        << true;
    // A reason of several lines comes as one; a long one is cut on a whole character.
    QTest::newRow("reason of several lines") << QStringLiteral("refuse") << QStringLiteral("first\nsecond") << SingleInstance::Outcome::Refused
                                             << QStringLiteral("first second") << true;
    QTest::newRow("long reason, cut inside a character")
        << QStringLiteral("refuse") << (u'a' + QString(300, QChar(0x7A97))) << SingleInstance::Outcome::Refused
        << QStringLiteral("a\\x{7A97}{167}") << true;
    QTest::newRow("holder without a picker") << QStringLiteral("instance") << QString() << SingleInstance::Outcome::Refused
                                             << QStringLiteral("the running Lumarquill cannot open the picker") << false;
    QTest::newRow("holder from before the picker request")
        << QStringLiteral("older") << QString() << SingleInstance::Outcome::Refused << QStringLiteral(".*does not know --picker.*") << false;
}

void TestSingleInstance::pickerRequestIsAnswered()
{
    QFETCH(QString, mode);
    QFETCH(QString, reason);
    QFETCH(SingleInstance::Outcome, outcome);
    QFETCH(QString, error);
    QFETCH(bool, asked);

    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(folder));
    QProcess holder;
    startHolder(holder, mode, folder, reason);
    if (QTest::currentTestFailed())
        return;
    const auto stopHolder = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished(30000);
    });

    SingleInstance later(folder);
    QCOMPARE(later.claim(SingleInstance::Request::OpenPicker), outcome);
    const QString said = later.errorString();
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(error)).match(said).hasMatch(), qPrintable(said));
    QVERIFY(!said.contains(u'\n') && !said.contains(QChar::ReplacementCharacter));
    // Asked once, never again after the answer.
    QTRY_VERIFY(!asked || holder.canReadLine());
    QCOMPARE(holder.readAll().trimmed(), asked ? QByteArray("picker asked for") : QByteArray());
}

void TestSingleInstance::fileRequestCarriesThePath_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("importing"); // else exporting
    QTest::addColumn<QString>("reason");
    QTest::addColumn<SingleInstance::Outcome>("outcome");
    QTest::addColumn<QString>("said"); // the answer's text (HandedOver) or errorString

    // A path may hold spaces, Chinese, a percent sign and even a line break; it arrives as it was sent.
    QTest::newRow("import") << u"files"_s << true << QString() << SingleInstance::Outcome::HandedOver << QString();
    QTest::newRow("import refused") << u"files"_s << true << u"the window could not be made"_s << SingleInstance::Outcome::Refused
                                    << u"the window could not be made"_s;
    QTest::newRow("export") << u"files"_s << false << QString() << SingleInstance::Outcome::HandedOver << u"3 prompts written to %1"_s;
    QTest::newRow("export failed") << u"files"_s << false << u"cannot write it: disk full"_s << SingleInstance::Outcome::Refused
                                   << u"cannot write it: disk full"_s;
    QTest::newRow("holder without files") << u"instance"_s << true << QString() << SingleInstance::Outcome::Refused
                                          << u"the running Lumarquill cannot import files"_s;
    QTest::newRow("holder from before the import request")
        << u"older"_s << true << QString() << SingleInstance::Outcome::Refused
        << u"the running Lumarquill does not know --import (an older version?); quit it and try again"_s;
}

void TestSingleInstance::fileRequestCarriesThePath()
{
    QFETCH(QString, mode);
    QFETCH(bool, importing);
    const SingleInstance::Request request = importing ? SingleInstance::Request::ImportFile : SingleInstance::Request::ExportFile;
    QFETCH(QString, reason);
    QFETCH(SingleInstance::Outcome, outcome);
    QFETCH(QString, said);

    QTemporaryDir home;
    const QString folder = home.path() + u"/lumarquill"_s;
    QVERIFY(QDir().mkpath(folder));
    QProcess holder;
    startHolder(holder, mode, folder, reason);
    if (QTest::currentTestFailed())
        return;
    const auto stopHolder = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished(30000);
    });

    const QString file = home.path() + u"/我的 提示词 100%\n.json"_s;
    SingleInstance later(folder);
    later.setRequestedFile(file);
    QCOMPARE(later.claim(request), outcome);
    // The answer is one line: the line break of the path it names comes back as a space.
    const QString answer = said.contains(u"%1"_s) ? said.arg(QString(file).replace(u'\n', u' ')) : said;
    QCOMPARE(outcome == SingleInstance::Outcome::HandedOver ? later.answerText() : later.errorString(), answer);
    if (mode != u"files")
        return;
    QTRY_VERIFY(holder.canReadLine());
    const QByteArray word = request == SingleInstance::Request::ImportFile ? "import " : "export ";
    QCOMPARE(holder.readLine().trimmed(), word + file.toUtf8().toHex());
}

int main(int argc, char *argv[])
{
    if ((argc == 4 || argc == 5) && qstrcmp(argv[1], holdArgument) == 0)
        return holdLibrary(argc, argv);
    QCoreApplication application(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
