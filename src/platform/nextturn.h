#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <coroutine>

namespace lumarquill
{
// co_await nextEventLoopTurn() lets the event loop run once before the coroutine goes on: what was queued
// before it (a window being built, say) comes first.
class NextEventLoopTurn
{
public:
    [[nodiscard]] bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const { }
};

[[nodiscard]] inline NextEventLoopTurn nextEventLoopTurn()
{
    return {};
}

// co_await pauseFor(duration) resumes the coroutine from the event loop once the time has passed. Only QCoro's
// header-only parts reach every system (the Windows toolchain has no QCoroTimer), so the pause is made here.
class Pause
{
public:
    explicit Pause(std::chrono::milliseconds duration)
        : m_duration(duration)
    {
    }
    [[nodiscard]] bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QTimer::singleShot(m_duration, QCoreApplication::instance(), [waiting] { waiting.resume(); });
    }
    void await_resume() const { }

private:
    std::chrono::milliseconds m_duration;
};

[[nodiscard]] inline Pause pauseFor(std::chrono::milliseconds duration)
{
    return Pause(duration);
}
}
