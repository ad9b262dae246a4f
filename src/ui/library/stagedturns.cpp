#include "stagedturns.h"

namespace lumarquill
{
StagedTurns::StagedTurns(std::function<void()> step, QObject *parent)
    : QObject(parent)
    , m_step(std::move(step))
{
    m_fallback.setSingleShot(true);
    connect(&m_fallback, &QTimer::timeout, this, &StagedTurns::run);
}

void StagedTurns::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    disconnect(m_frames);
    m_window = window;
    // Told on the render thread where there is one: the step runs here, on the UI thread.
    if (m_window)
        m_frames = connect(m_window, &QQuickWindow::frameSwapped, this, [this] { if (m_pending) run(); }, Qt::QueuedConnection);
}

void StagedTurns::request()
{
    m_pending = true;
    m_fallback.start(m_window ? frameWaitMs : 0);
}

void StagedTurns::cancel()
{
    m_pending = false;
    m_fallback.stop();
}

void StagedTurns::run()
{
    cancel();
    m_step();
}
}
