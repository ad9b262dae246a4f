#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace lumarquill
{
// Keeps one running instance per library folder. The instance that holds the lock file in the folder runs the
// store and listens on a local socket; a later launch finds the lock taken, asks the holder through the socket
// to come to the front, and steps aside. A lock left by a killed process is taken over: the lock file names its
// holder, and a holder that no longer runs on this machine holds nothing.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Primary, // this process holds the library and listens for later launches
        HandedOver, // another instance holds it and was asked to come to the front
        NoAnswer, // another instance holds it but could not be reached
        Unguarded, // the lock file could not be made at all (no folder, no permission); nothing to guard
    };
    Q_ENUM(Outcome)

    // folder: the library's folder, the one that holds the prompt file.
    explicit SingleInstance(QString folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the library or hands over to the instance that has it. patience bounds how long a later launch
    // keeps trying to reach the holder (it may be between taking the lock and listening).
    Outcome claim(std::chrono::milliseconds patience = std::chrono::seconds(10));

    [[nodiscard]] QString lockFilePath() const;
    // The local socket's name: one per user and library folder, so two folders never meet.
    [[nodiscard]] QString serverName() const { return m_serverName; }
    // Why the last claim was not clean (lock or socket failure), for the console.
    [[nodiscard]] QString errorString() const { return m_error; }

Q_SIGNALS:
    // A later launch asked this instance to show its window.
    void activationRequested();

private:
    bool ensureFolder();
    void listen();
    bool handOver();
    void readRequest(QLocalSocket *socket);

    QString m_folder;
    QString m_serverName;
    QString m_error;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};
}
