/*
 * Runs a program from a coroutine that owns the QProcess and yields to the event loop while the
 * program starts and runs.
 */
#include "platform/processlauncher.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QPointer>
#include <QProcess>

#include <chrono>

namespace lumarquill
{
QCoro::Task<std::optional<int>> QProcessLauncher::run(QString program)
{
    QProcess process;
    process.setProgram(program);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The 30 seconds bound the start only, not the run.
    const bool started = co_await qCoro(process).start(QIODevice::ReadOnly, std::chrono::seconds(30));
    if (!started) {
        m_lastError = process.errorString();
        co_return std::nullopt;
    }
    // A short program may have ended already; awaiting its finished signal then would never
    // resume.
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(&process, &QProcess::finished);
    co_return process.exitCode();
}

QString QProcessLauncher::lastError() const
{
    return m_lastError;
}
}
