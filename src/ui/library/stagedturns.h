#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <functional>

namespace lumarquill
{
// When the next step of a staged model runs (see followRows): once the window has put its next frame on screen,
// so that each step shows in a frame of its own and, where a render thread draws, the UI thread never waits for
// a frame still being drawn when it hands over the next one; or after a short moment when no frame comes (no
// window, or one that is not shown). Without a window, in the next turn of the event loop.
class StagedTurns : public QObject
{
public:
    // How long a step waits for a frame at most.
    static constexpr int frameWaitMs = 50;

    explicit StagedTurns(std::function<void()> step, QObject *parent = nullptr);

    void setWindow(QQuickWindow *window);
    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    void request();
    void cancel();

private:
    void run();

    std::function<void()> m_step;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frames;
    QTimer m_fallback;
    bool m_pending = false;
};
}
