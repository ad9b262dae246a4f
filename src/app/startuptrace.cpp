#include "startuptrace.h"

#include "platform/console.h"
#include "store/promptstore.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace lumarquill
{
namespace
{
// Ticks on the UI thread every few milliseconds from the first frame on; a tick that comes late measures how long
// the thread was kept from its events. One second after the library is applied, prints the longest such stall.
class StallWatch : public QObject
{
public:
    static constexpr int tickMs = 4;

    explicit StallWatch(QObject *parent)
        : QObject(parent)
    {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(tickMs);
        connect(&m_ticks, &QTimer::timeout, this, [this] {
            m_longestNs = std::max(m_longestNs, m_sinceTick.nsecsElapsed() - qint64(tickMs) * 1000000);
            m_sinceTick.restart();
        });
    }

    void start()
    {
        m_sinceTick.start();
        m_ticks.start();
    }

    void reportAfterLoad()
    {
        QTimer::singleShot(1000, this, [this] {
            m_ticks.stop();
            console::line(QStringLiteral("startup: longest UI stall %1 ms").arg(double(std::max<qint64>(m_longestNs, 0)) / 1e6, 0, 'f', 1));
        });
    }

private:
    QTimer m_ticks;
    QElapsedTimer m_sinceTick;
    qint64 m_longestNs = 0;
};
}

void traceStartup(QQuickWindow *window, PromptStore *store)
{
    if (!qEnvironmentVariableIsSet("LUMARQUILL_STARTUP_TRACE"))
        return;
    auto *watch = new StallWatch(window ? static_cast<QObject *>(window) : static_cast<QObject *>(store));
    if (window) {
        // Emitted on the render thread; the console line is written at once from there, and the watch starts on
        // the UI thread.
        QObject::connect(window, &QQuickWindow::frameSwapped, window,
                         [watch] {
                             console::line(QStringLiteral("startup: first frame"));
                             QMetaObject::invokeMethod(watch, [watch] { watch->start(); }, Qt::QueuedConnection);
                         },
                         Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    }
    if (store) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(store, &PromptStore::changed, store, [store, connection, watch] {
            if (!store->isLoaded())
                return;
            QObject::disconnect(*connection);
            console::line(QStringLiteral("startup: loaded %1 prompts").arg(store->totalCount()));
            watch->reportAfterLoad();
        });
    }
}
}
