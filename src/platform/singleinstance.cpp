#include "platform/singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>

#include <algorithm>

#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include "platform/windows/pipeowner.h"

#include <windows.h>
#endif

namespace lumarquill
{
namespace
{
constexpr QByteArrayView activateRequest = "activate\n";
constexpr QByteArrayView pickerRequest = "picker\n";
constexpr QByteArrayView importRequest = "import ";
constexpr QByteArrayView exportRequest = "export ";
constexpr QByteArrayView openedAnswer = "opened\n";
constexpr QByteArrayView exportedAnswer = "exported ";
constexpr QByteArrayView failedAnswer = "failed ";
// A request is one short line; a peer that sends more is not a later launch of ours.
constexpr qint64 longestRequest = 64;
// A file request carries a path, percent-encoded: room for the longest paths systems make.
constexpr qint64 longestFileRequest = 64 * 1024;
// An answer is one line too; a reason longer than this is cut.
constexpr qint64 longestAnswer = 512;

// A reason as one line of at most longestAnswer bytes in UTF-8, whatever it was given as.
QByteArray answerLine(const QString &failure, QByteArrayView word = failedAnswer)
{
    QString reason = failure.simplified();
    if (reason.isEmpty())
        reason = QStringLiteral("the picker did not open");
    QByteArray line = reason.toUtf8();
    const qsizetype room = longestAnswer - word.size() - 1;
    if (line.size() > room) {
        // Never half a character: a cut inside one (at a continuation byte, 10xxxxxx) moves back to its start.
        qsizetype cut = room;
        while (cut > 0 && (static_cast<unsigned char>(line.at(cut)) & 0xC0) == 0x80)
            --cut;
        line.truncate(cut);
    }
    return word.toByteArray() + line + '\n';
}

bool isFileRequest(QByteArrayView line)
{
    return line.startsWith(importRequest) || line.startsWith(exportRequest);
}

QString userKey()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

QString libraryKey(const QString &folder)
{
    const QFileInfo info(folder);
    const QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray key = (userKey() + u'\n' + path).toUtf8();
    return QStringLiteral("lumarquill-") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

// A folder private to this user on this machine, or nothing. On Unix it must be the user's own and closed to
// everyone else, as the runtime folder is meant to be; one that is not would let another user take the names.
QString runtimeFolder()
{
#ifdef Q_OS_WIN
    // The local application-data folder never roams with the profile; the temporary folder is per user too.
    const QString local = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    const QString folder = (local.isEmpty() ? QDir::tempPath() : local) + QStringLiteral("/Lumarquill");
    return QDir().mkpath(folder) ? folder : QString();
#else
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    const QFileInfo info(runtime);
    const auto othersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!info.isDir() || info.ownerId() != ::getuid() || (info.permissions() & othersMay))
        return {};
    return info.absoluteFilePath();
#endif
}

QString guardFolderFor(const QString &folder)
{
    const QString runtime = runtimeFolder();
    return runtime.isEmpty() ? folder : runtime;
}

// In the runtime folder the names carry the library's key; in the library folder they are plain.
QString lockNameFor(const QString &folder, const QString &guardFolder)
{
    if (guardFolder == folder)
        return guardFolder + QStringLiteral("/lumarquill.lock");
    return guardFolder + u'/' + libraryKey(folder) + QStringLiteral(".lock");
}

QString serverNameFor(const QString &folder, const QString &guardFolder)
{
#ifdef Q_OS_WIN
    // A named pipe, not a file; the user's name in the key keeps two users' libraries apart. Anyone may make a
    // pipe of any name, so the running instance listens on a name made afresh from this one (see listen()).
    Q_UNUSED(guardFolder);
    return libraryKey(folder);
#else
    // Always in the private folder, however long its path: a name in the shared temporary folder is one that any
    // user can compute and take first.
    return guardFolder == folder ? QString(guardFolder + QStringLiteral("/lumarquill.socket"))
                                 : QString(guardFolder + u'/' + libraryKey(folder));
#endif
}

#ifdef Q_OS_LINUX
// A socket's path has room for about a hundred bytes.
bool fitsASocketAddress(const QString &path)
{
    return QFile::encodeName(path).size() < 100;
}
#endif

#ifdef Q_OS_WIN
// Beside the lock, where only this user can read it: the name the running instance's pipe has this time.
QString pipeNameFileFor(const QString &lockName)
{
    const QFileInfo lock(lockName);
    return lock.path() + u'/' + lock.completeBaseName() + QStringLiteral(".pipe");
}

// A pipe name no one else can compute: the library's key and sixteen random bytes.
QString freshPipeName(const QString &key)
{
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    return key + u'-' + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex());
}

// Records the pipe's name, or says why it could not. Windows does not replace a file that another program has
// open, and a later launch reads the record that an instance which was killed left: a refusal is tried again
// for a while, as that launch closes the file at once.
QString recordPipeName(const QString &path, const QString &name)
{
    const QDeadlineTimer deadline(std::chrono::seconds(2));
    for (;;) {
        QSaveFile recorded(path);
        if (recorded.open(QIODevice::WriteOnly) && recorded.write(name.toLatin1() + '\n') >= 0 && recorded.commit())
            return {};
        if (deadline.hasExpired())
            return recorded.errorString();
        QThread::msleep(20);
    }
}
#endif

// Whether a lock file's host names this machine.
bool isThisMachine(const QString &host)
{
#ifdef Q_OS_WIN
    // Qt's lock files name a Windows computer by its NetBIOS name (in capitals, at most 15 letters), not by the
    // host name Qt reports otherwise.
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(name, &size) && host.compare(QString::fromWCharArray(name, int(size)), Qt::CaseInsensitive) == 0)
        return true;
    return host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
#else
    return host == QSysInfo::machineHostName();
#endif
}

// Whether the process at the other end of a connected socket runs as this user. Anyone may make a pipe of any
// name on Windows; a launch that handed over to them would leave with no window.
bool peerIsThisUser(const QLocalSocket &socket)
{
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(socket.socketDescriptor()), &uid, &gid) == 0 && uid == ::getuid();
#else
    return pipeowner::serverIsThisUser(HANDLE(socket.socketDescriptor()));
#endif
}
}

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_guardFolder(guardFolderFor(m_folder))
    , m_lockName(lockNameFor(m_folder, m_guardFolder))
    , m_serverName(serverNameFor(m_folder, m_guardFolder))
    , m_lock(m_lockName)
{
    // A live holder keeps the lock however long it runs; only a holder that is gone leaves it stale.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
#ifdef Q_OS_WIN
    if (m_server && m_server->isListening())
        QFile::remove(pipeNameFileFor(m_lockName));
#endif
    // The server removes its socket file through the folder's handle, so it ends first.
    delete m_server;
    m_server = nullptr;
#ifdef Q_OS_UNIX
    if (m_guardHandle >= 0)
        ::close(m_guardHandle);
#endif
}

QString SingleInstance::lockFilePath() const
{
    return m_lockName;
}

QString SingleInstance::socketAddress()
{
#ifdef Q_OS_LINUX
    // A path too long for a socket's address is reached through this process's own handle on the folder, whose
    // name under /proc is short: the socket stays in the private folder, where no one else can bind it.
    if (fitsASocketAddress(m_serverName))
        return m_serverName;
    if (m_guardHandle < 0)
        m_guardHandle = ::open(QFile::encodeName(m_guardFolder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const QString throughHandle = QStringLiteral("/proc/self/fd/%1").arg(m_guardHandle);
    if (m_guardHandle >= 0 && QFileInfo(throughHandle).isDir())
        return throughHandle + u'/' + QFileInfo(m_serverName).fileName();
    // Without /proc (some containers and chroots) the name is one in the abstract namespace, which needs no path.
    // Anyone may bind such a name first, but a later launch speaks only to a holder of this user's.
    m_abstractAddress = true;
    return libraryKey(m_folder);
#else
    return m_serverName;
#endif
}

QStringList SingleInstance::addressesToReach() const
{
#ifdef Q_OS_WIN
    // The key itself after the recorded name: none is recorded while the holder has not listened yet, and a
    // holder of a version that listens on the key finds the record an instance left when it was killed.
    QStringList addresses{m_serverName};
    QFile recorded(pipeNameFileFor(m_lockName));
    if (recorded.open(QIODevice::ReadOnly)) {
        // Only a name of this library's: its key, a dash and 32 hexadecimal digits.
        const QString name = QString::fromLatin1(recorded.read(m_serverName.size() + 64)).trimmed();
        if (name.size() == m_serverName.size() + 33 && name.startsWith(m_serverName + u'-'))
            addresses.prepend(name);
    }
    return addresses;
#else
    return {m_address};
#endif
}

bool SingleInstance::ensureFolder(const QString &folder)
{
    const QDir dir(folder);
    if (dir.exists())
        return true;
    // Only the last folder is ours: it is private to the user like everything in it.
    const QString parent = QFileInfo(QDir::cleanPath(folder)).path();
    const auto privateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    return QDir().mkpath(parent) && (QDir().mkdir(folder, privateFolder) || dir.exists());
}

bool SingleInstance::takeLock()
{
    if (m_lock.tryLock(0))
        return true;
    // A lock that names another machine was carried here (a synced or copied folder) or is held there on a shared
    // folder; either way no process of this machine holds it. Its holder cannot be asked whether it still runs,
    // so it would never turn stale and would keep every start here out.
    qint64 pid = 0;
    QString host;
    QString application;
    if (m_lock.error() == QLockFile::LockFailedError && m_lock.getLockInfo(&pid, &host, &application) && !host.isEmpty()
        && !isThisMachine(host) && m_lock.removeStaleLockFile())
        return m_lock.tryLock(0);
    return false;
}

SingleInstance::Outcome SingleInstance::claim(Request request, std::chrono::milliseconds patience)
{
    m_error.clear();
    if (!ensureFolder(m_guardFolder)) {
        m_error = QStringLiteral("cannot create the folder %1").arg(m_guardFolder);
        return Outcome::Unguarded;
    }
    m_address = socketAddress();

    // The holder may be starting (locked, not yet listening) or just ending (listening no more, lock not yet
    // removed); both are brief, so the lock and the socket are tried in turn until one answers.
    const QDeadlineTimer deadline(patience);
    for (;;) {
        if (takeLock()) {
            listen();
            return Outcome::Primary;
        }
        if (m_lock.error() != QLockFile::LockFailedError) {
            m_error = m_lock.error() == QLockFile::PermissionError ? QStringLiteral("no permission to create %1").arg(lockFilePath())
                                                                  : QStringLiteral("cannot create %1").arg(lockFilePath());
            return Outcome::Unguarded;
        }
        if (const std::optional<Outcome> outcome = handOver(request))
            return *outcome;
        if (deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    if (m_error.isEmpty())
        m_error = QStringLiteral("another instance holds %1 but does not answer").arg(lockFilePath());
    return Outcome::NoAnswer;
}

void SingleInstance::listen()
{
    // The lock is ours, so a socket file under our name is left from a holder that was killed.
    if (!m_abstractAddress)
        QLocalServer::removeServer(m_address);
#ifdef Q_OS_WIN
    // A name anyone can compute is one another user can take first, and every later launch would then find
    // their pipe instead of this one: the name is new at every start, and later launches read it from a file
    // beside the lock. Qt joins a pipe that exists already, so the first instance is made here, held until Qt's
    // own instances are in the pipe.
    m_address = freshPipeName(m_serverName);
    const pipeowner::FirstInstance first(m_address);
    if (!first) {
        m_error = QStringLiteral("cannot listen on %1: another program holds that name").arg(m_serverName);
        return;
    }
#endif
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(m_abstractAddress ? QLocalServer::AbstractNamespaceOption : QLocalServer::UserAccessOption);
    if (!m_server->listen(m_address)) {
        m_error = QStringLiteral("cannot listen on %1: %2").arg(m_serverName, m_server->errorString());
        return;
    }
#ifdef Q_OS_WIN
    if (const QString failure = recordPipeName(pipeNameFileFor(m_lockName), m_address); !failure.isEmpty())
        m_error = QStringLiteral("cannot record the pipe's name in %1: %2").arg(pipeNameFileFor(m_lockName), failure);
#endif
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            readRequest(socket);
        }
    });
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    const qint64 limit = isFileRequest(socket->peek(importRequest.size())) ? longestFileRequest : longestRequest;
    if (socket->bytesAvailable() > limit) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    const QByteArray request = socket->readLine();
    // One request per connection: whatever else the peer sends is not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (request == pickerRequest)
        return answerPicker(socket);
    if (isFileRequest(request))
        return answerFile(socket, request);
    socket->disconnectFromServer();
    if (request == activateRequest)
        Q_EMIT activationRequested();
}

void SingleInstance::answerPicker(QLocalSocket *socket)
{
    PickerAnswer answer = [peer = QPointer<QLocalSocket>(socket)](const QString &failure) {
        if (!peer || peer->state() != QLocalSocket::ConnectedState)
            return;
        const QByteArray line = failure.isEmpty() ? openedAnswer.toByteArray() : answerLine(failure);
        peer->write(line);
        // Sent before the line is gone from the buffer: the socket closes once it is written.
        peer->disconnectFromServer();
    };
    if (!m_pickerHandler)
        return answer(QStringLiteral("the running Lumarquill cannot open the picker"));
    m_pickerHandler(std::move(answer));
}

void SingleInstance::answerFile(QLocalSocket *socket, const QByteArray &request)
{
    const QPointer<QLocalSocket> peer(socket);
    const auto send = [peer](const QByteArray &line) {
        if (!peer || peer->state() != QLocalSocket::ConnectedState)
            return;
        peer->write(line);
        peer->disconnectFromServer();
    };
    const bool importing = request.startsWith(importRequest);
    const QString file = QString::fromUtf8(QByteArray::fromPercentEncoding(request.mid(importRequest.size()).chopped(1)));
    if (file.isEmpty())
        return send(answerLine(QStringLiteral("no file was named")));
    if (importing) {
        if (!m_importHandler)
            return send(answerLine(QStringLiteral("the running Lumarquill cannot import files")));
        return m_importHandler(
            file, [send](const QString &failure) { send(failure.isEmpty() ? openedAnswer.toByteArray() : answerLine(failure)); });
    }
    if (!m_exportHandler)
        return send(answerLine(QStringLiteral("the running Lumarquill cannot export files")));
    m_exportHandler(file, [send](bool ok, const QString &text) { send(answerLine(text, ok ? exportedAnswer : failedAnswer)); });
}

SingleInstance::Outcome SingleInstance::readAnswer(QLocalSocket &socket, Request request)
{
    const QDeadlineTimer deadline(answerPatience);
    while (!socket.canReadLine() && socket.bytesAvailable() <= longestAnswer && socket.state() == QLocalSocket::ConnectedState
           && !deadline.hasExpired())
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    if (!socket.canReadLine()) {
        if (socket.state() == QLocalSocket::ConnectedState && socket.bytesAvailable() <= longestAnswer) {
            m_error = QStringLiteral("the running Lumarquill did not answer within %1 seconds")
                          .arg(std::chrono::duration_cast<std::chrono::seconds>(answerPatience).count());
        } else if (socket.bytesAvailable() > longestAnswer) {
            m_error = QStringLiteral("the running Lumarquill gave an answer this launch does not understand");
        } else {
            // A holder from before the request reads it and hangs up.
            const QString option = request == Request::OpenPicker ? QStringLiteral("--picker")
                : request == Request::ImportFile                  ? QStringLiteral("--import")
                                                                  : QStringLiteral("--export");
            m_error = QStringLiteral("the running Lumarquill does not know %1 (an older version?); quit it and try again").arg(option);
        }
        socket.abort();
        return Outcome::Refused;
    }
    const QByteArray line = socket.readLine(longestAnswer + 1);
    socket.abort();
    if (line == openedAnswer && request != Request::ExportFile)
        return Outcome::HandedOver;
    if (line.startsWith(exportedAnswer) && request == Request::ExportFile) {
        m_answerText = QString::fromUtf8(line.mid(exportedAnswer.size())).trimmed();
        return Outcome::HandedOver;
    }
    if (line.startsWith(failedAnswer)) {
        m_error = QString::fromUtf8(line.mid(failedAnswer.size())).trimmed();
        return Outcome::Refused;
    }
    m_error = QStringLiteral("the running Lumarquill gave an answer this launch does not understand");
    return Outcome::Refused;
}

std::optional<SingleInstance::Outcome> SingleInstance::handOver(Request request)
{
    QLocalSocket socket;
    socket.setSocketOptions(m_abstractAddress ? QLocalSocket::AbstractNamespaceOption : QLocalSocket::NoOptions);
    const QStringList addresses = addressesToReach();
    if (std::none_of(addresses.begin(), addresses.end(), [&socket](const QString &address) {
            socket.abort();
            socket.connectToServer(address);
            return socket.waitForConnected(1000);
        }))
        return std::nullopt;
    if (!peerIsThisUser(socket)) {
        m_error = QStringLiteral("%1 belongs to another user").arg(m_serverName);
        return std::nullopt;
    }
#ifdef Q_OS_WIN
    // Windows lets only the process the user just started take the foreground; this launch passes that on, so
    // the running window really comes to the front instead of flashing in the task bar.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    QByteArray line;
    switch (request) {
    case Request::Activate:
        line = activateRequest.toByteArray();
        break;
    case Request::OpenPicker:
        line = pickerRequest.toByteArray();
        break;
    case Request::ImportFile:
    case Request::ExportFile:
        line = (request == Request::ImportFile ? importRequest : exportRequest).toByteArray() + m_requestedFile.toUtf8().toPercentEncoding()
            + '\n';
        break;
    }
    socket.write(line);
    if (!socket.waitForBytesWritten(1000))
        return std::nullopt;
    // Once the request is out it is not sent again: a holder that got it but says nothing would otherwise open
    // the picker twice.
    if (request != Request::Activate)
        return readAnswer(socket, request);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return Outcome::HandedOver;
}
}
