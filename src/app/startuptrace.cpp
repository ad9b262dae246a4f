#include "startuptrace.h"

#include "platform/console.h"
#include "store/promptstore.h"

#include <QQuickWindow>

#include <memory>

namespace lumarquill
{
void traceStartup(QQuickWindow *window, PromptStore *store)
{
    if (!qEnvironmentVariableIsSet("LUMARQUILL_STARTUP_TRACE"))
        return;
    if (window) {
        // Emitted on the render thread; the console line is written at once from there.
        QObject::connect(window, &QQuickWindow::frameSwapped, window,
                         [] { console::line(QStringLiteral("startup: first frame")); },
                         Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    }
    if (store) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(store, &PromptStore::changed, store, [store, connection] {
            if (!store->isLoaded())
                return;
            QObject::disconnect(*connection);
            console::line(QStringLiteral("startup: loaded %1 prompts").arg(store->totalCount()));
        });
    }
}
}
