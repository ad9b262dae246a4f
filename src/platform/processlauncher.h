#pragma once

#include <QCoroTask>
#include <QString>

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
};

class QProcessLauncher : public ProcessLauncher
{
public:
    [[nodiscard]] QCoro::Task<std::optional<int>> run(QString program) override;
    [[nodiscard]] QString lastError() const override;

private:
    QString m_lastError;
};
}
