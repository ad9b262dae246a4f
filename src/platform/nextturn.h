#pragma once

#include <QCoreApplication>
#include <QMetaObject>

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
}
