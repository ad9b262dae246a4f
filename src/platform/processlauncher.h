#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace lumarquill
{
// Starts a program directly (no shell, no arguments) and waits for it without blocking the event loop.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // The exit code once the program has ended, or absent when it could not be started.
    // Its output is read and discarded; there is no time limit.
    [[nodiscard]] virtual QCoro::Task<std::optional<int>> run(QString program) = 0;
    // Why the last run could not start, for the caller's log.
    [[nodiscard]] virtual QString lastError() const = 0;

    struct Output {
        int exitCode = -1;
        QByteArray standardOutput;
        QByteArray standardError;
    };
    // Runs a program with arguments (no shell) and gives what it printed once it has ended; absent when it could
    // not be started, crashed, or was still running after timeout (it is stopped then). lastError says why.
    [[nodiscard]] virtual QCoro::Task<std::optional<Output>> capture(QString program, QStringList arguments,
                                                                     std::chrono::milliseconds timeout);
};

class QProcessLauncher : public ProcessLauncher
{
public:
    [[nodiscard]] QCoro::Task<std::optional<int>> run(QString program) override;
    [[nodiscard]] QString lastError() const override;
    [[nodiscard]] QCoro::Task<std::optional<Output>> capture(QString program, QStringList arguments,
                                                             std::chrono::milliseconds timeout) override;

private:
    QString m_lastError;
};
}
