#include "platform/processlauncher.h"

#include <QCoroSignal>
#include <QProcess>

#include <coroutine>
#include <memory>

namespace lumarquill
{
namespace
{
// Waits until the process has left the Starting state: it runs, or it could not be started. QProcess tells
// either through stateChanged; the coroutine resumes from the event loop, never inside QProcess's own signal.
class StartOutcome
{
public:
    explicit StartOutcome(QProcess &process)
        : m_process(process)
    {
    }

    [[nodiscard]] bool await_ready() const { return m_process.state() != QProcess::Starting; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // A second change may already be queued when the first resumes the coroutine, and this awaiter is gone
        // by then: the flag, not the awaiter, says whether the coroutine was resumed.
        auto resumed = std::make_shared<bool>(false);
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            &m_process, &QProcess::stateChanged, &m_process,
            [waiting, resumed, connection](QProcess::ProcessState state) {
                if (state == QProcess::Starting || *resumed)
                    return;
                *resumed = true;
                QObject::disconnect(*connection);
                waiting.resume();
            },
            Qt::QueuedConnection);
    }
    void await_resume() const { }

private:
    QProcess &m_process;
};
}

QCoro::Task<std::optional<int>> QProcessLauncher::run(QString program)
{
    QProcess process;
    process.setProgram(program);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    co_await StartOutcome(process);
    if (process.error() == QProcess::FailedToStart) {
        m_lastError = process.errorString();
        co_return std::nullopt;
    }
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(&process, &QProcess::finished);
    co_return process.exitCode();
}

QCoro::Task<std::optional<ProcessLauncher::Output>> ProcessLauncher::capture(QString, QStringList, std::chrono::milliseconds)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<ProcessLauncher::Output>> QProcessLauncher::capture(QString program, QStringList arguments,
                                                                              std::chrono::milliseconds timeout)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    co_await StartOutcome(process);
    if (process.error() == QProcess::FailedToStart) {
        m_lastError = process.errorString();
        co_return std::nullopt;
    }
    if (process.state() != QProcess::NotRunning && !(co_await qCoro(&process, &QProcess::finished, timeout)).has_value()) {
        process.kill();
        process.waitForFinished(1000);
        m_lastError = QStringLiteral("%1 did not end within %2 ms").arg(program).arg(timeout.count());
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        m_lastError = QStringLiteral("%1 crashed").arg(program);
        co_return std::nullopt;
    }
    co_return Output{.exitCode = process.exitCode(),
                     .standardOutput = process.readAllStandardOutput(),
                     .standardError = process.readAllStandardError()};
}

QString QProcessLauncher::lastError() const
{
    return m_lastError;
}
}
