#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace lumarquill
{
// Keeps one running instance per library folder on this machine. The instance that holds the lock runs the store
// and listens on a local socket; a later launch finds the lock taken, asks the holder through the socket to come
// to the front, and steps aside. The lock and the socket live in the user's private runtime folder, keyed by the
// library's path, so a sync client that carries the library folder to another machine carries neither; without a
// runtime folder they go in the library folder itself, which is private to the user. A lock left by a killed
// process is taken over: the lock file names its holder, and a holder that no longer runs on this machine, or
// that ran on another machine, holds nothing here. On Windows the socket is a named pipe, whose name anyone could
// make first: the holder's is new at every start and recorded beside the lock.
//
// A request is one line: "activate" (come to the front; not answered, as every version has sent it) or "picker"
// (open the quick picker), which the holder answers with one line, "opened" or "failed <why>", once it knows. A
// holder from before the picker request hangs up without an answer. "import <file>" (preview a library file in
// the window) is answered the same way once the preview shows; "export <file>" (write the library to a file) is
// answered "exported <what>" or "failed <why>" once written. The file is an absolute path, percent-encoded UTF-8.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Primary, // this process holds the library and listens for later launches
        HandedOver, // another instance holds it and was asked to come to the front
        NoAnswer, // another instance holds it but could not be reached
        Refused, // another instance holds it and was reached, but did not do what was asked (errorString says why)
        Unguarded, // the lock file could not be made at all (no folder, no permission); nothing to guard
    };
    Q_ENUM(Outcome)

    // What a later launch asks of the holder.
    enum class Request {
        Activate, // show the library window
        OpenPicker, // open the quick picker; answered
        ImportFile, // preview the requested file for import; answered
        ExportFile, // write the library to the requested file; answered
    };

    // Answers one picker request: an empty failure when the picker opened, otherwise why not, in one line.
    // Calls after the first, and calls after the asking launch gave up, go nowhere.
    using PickerAnswer = std::function<void(const QString &failure)>;
    // Answers one export request: ok and what was written, or not ok and why not.
    using ExportAnswer = std::function<void(bool ok, const QString &text)>;

    // folder: the library's folder, the one that holds the prompt file. The runtime folder is read from the
    // environment here: $XDG_RUNTIME_DIR on Unix, the local (never roaming) application-data folder on Windows.
    explicit SingleInstance(QString folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the library or hands over to the instance that has it. patience bounds how long a later launch
    // keeps trying to reach the holder (it may be between taking the lock and listening).
    Outcome claim(std::chrono::milliseconds patience = std::chrono::seconds(10)) { return claim(Request::Activate, patience); }
    // The same, asking the holder for request when there is one.
    Outcome claim(Request request, std::chrono::milliseconds patience = std::chrono::seconds(10));
    // How long a picker request waits for the holder's answer once it is sent.
    static constexpr std::chrono::milliseconds answerPatience = std::chrono::seconds(10);

    // Opens the picker for later launches that ask for it; without a handler they are told this instance cannot.
    void setPickerHandler(std::function<void(PickerAnswer)> handler) { m_pickerHandler = std::move(handler); }
    // Previews the file of an import request (answered like the picker) and writes that of an export request.
    void setImportHandler(std::function<void(const QString &file, PickerAnswer)> handler) { m_importHandler = std::move(handler); }
    void setExportHandler(std::function<void(const QString &file, ExportAnswer)> handler) { m_exportHandler = std::move(handler); }
    // The file an ImportFile or ExportFile claim hands over (an absolute path).
    void setRequestedFile(const QString &file) { m_requestedFile = file; }
    // What the holder said it did, after a claim that handed an export over.
    [[nodiscard]] QString answerText() const { return m_answerText; }

    [[nodiscard]] QString lockFilePath() const;
    // The local socket's name (on Unix its path, always in the private folder; on Windows what the holder's pipe
    // name starts with): one per user and library folder, so two folders never meet.
    [[nodiscard]] QString serverName() const { return m_serverName; }
    // Why the last claim was not clean (lock or socket failure), for the console.
    [[nodiscard]] QString errorString() const { return m_error; }

Q_SIGNALS:
    // A later launch asked this instance to show its window.
    void activationRequested();

private:
    bool ensureFolder(const QString &folder);
    [[nodiscard]] QString socketAddress();
    // Where a later launch finds the holder, tried in this order.
    [[nodiscard]] QStringList addressesToReach() const;
    bool takeLock();
    void listen();
    // The outcome when the holder was reached, nothing when it could not be (yet).
    std::optional<Outcome> handOver(Request request);
    Outcome readAnswer(QLocalSocket &socket, Request request);
    void readRequest(QLocalSocket *socket);
    void answerPicker(QLocalSocket *socket);
    void answerFile(QLocalSocket *socket, const QByteArray &request);

    QString m_folder;
    // Where the lock and the socket go: the runtime folder, or the library folder when there is none.
    QString m_guardFolder;
    QString m_lockName;
    QString m_serverName;
    // What the socket is bound and reached by: its path, a shorter way to the same place, or without /proc a name
    // in the abstract namespace; on Windows the pipe's name this instance listens on.
    QString m_address;
    QString m_error;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
    // On Linux, the guard folder held open while its socket's path is too long to bind directly.
    int m_guardHandle = -1;
    // On Linux, whether the address is a name in the abstract namespace: too long a path, and no /proc to shorten it.
    bool m_abstractAddress = false;
    std::function<void(PickerAnswer)> m_pickerHandler;
    std::function<void(const QString &, PickerAnswer)> m_importHandler;
    std::function<void(const QString &, ExportAnswer)> m_exportHandler;
    QString m_requestedFile;
    QString m_answerText;
};
}
