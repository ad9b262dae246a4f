#include "platform/singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace lumarquill
{
namespace
{
constexpr QByteArrayView activateRequest = "activate\n";
// A request is one short line; a peer that sends more is not a later launch of ours.
constexpr qint64 longestRequest = 64;

QString userKey()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

QString serverNameFor(const QString &folder)
{
    const QFileInfo info(folder);
    const QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray key = (userKey() + u'\n' + path).toUtf8();
    const QString name = QStringLiteral("lumarquill-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
#ifdef Q_OS_UNIX
    // The per-user runtime folder is private to the user; a plain name would go in the shared temporary folder,
    // where another user could take the name first. Socket paths are short on Unix, so a long runtime path
    // falls back to the plain name.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString inRuntime = runtime + u'/' + name;
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && inRuntime.toLocal8Bit().size() < 100)
        return inRuntime;
#endif
    return name;
}
}

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_lock(m_folder + QStringLiteral("/lumarquill.lock"))
{
    // A live holder keeps the lock however long it runs; only a holder that is gone leaves it stale.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath() const
{
    return m_folder + QStringLiteral("/lumarquill.lock");
}

bool SingleInstance::ensureFolder()
{
    const QDir dir(m_folder);
    if (dir.exists())
        return true;
    // Only the last folder is ours: it is private to the user like everything in it.
    const QString parent = QFileInfo(QDir::cleanPath(m_folder)).path();
    const auto privateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    return QDir().mkpath(parent) && (QDir().mkdir(m_folder, privateFolder) || dir.exists());
}

SingleInstance::Outcome SingleInstance::claim(std::chrono::milliseconds patience)
{
    m_error.clear();
    if (!ensureFolder()) {
        m_error = QStringLiteral("cannot create the folder %1").arg(m_folder);
        return Outcome::Unguarded;
    }
    m_serverName = serverNameFor(m_folder);

    // The holder may be starting (locked, not yet listening) or just ending (listening no more, lock not yet
    // removed); both are brief, so the lock and the socket are tried in turn until one answers.
    const QDeadlineTimer deadline(patience);
    for (;;) {
        if (m_lock.tryLock(0)) {
            listen();
            return Outcome::Primary;
        }
        if (m_lock.error() != QLockFile::LockFailedError) {
            m_error = m_lock.error() == QLockFile::PermissionError ? QStringLiteral("no permission to create %1").arg(lockFilePath())
                                                                  : QStringLiteral("cannot create %1").arg(lockFilePath());
            return Outcome::Unguarded;
        }
        if (handOver())
            return Outcome::HandedOver;
        if (deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("another instance holds %1 but does not answer").arg(lockFilePath());
    return Outcome::NoAnswer;
}

void SingleInstance::listen()
{
    // The lock is ours, so a socket file under our name is left from a holder that was killed.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        m_error = QStringLiteral("cannot listen on %1: %2").arg(m_serverName, m_server->errorString());
        return;
    }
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
    if (socket->bytesAvailable() > longestRequest) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    const QByteArray request = socket->readLine();
    socket->disconnectFromServer();
    if (request == activateRequest)
        Q_EMIT activationRequested();
}

bool SingleInstance::handOver()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(1000))
        return false;
#ifdef Q_OS_WIN
    // Windows lets only the process the user just started take the foreground; this launch passes that on, so
    // the running window really comes to the front instead of flashing in the task bar.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    socket.write(activateRequest.data(), activateRequest.size());
    if (!socket.waitForBytesWritten(1000))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return true;
}
}
