#include "restpass.h"

#include "platform/restingmemory.h"
#include "store/promptstore.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace lumarquill
{
namespace
{
// Past the start's last work: the search index made, the usage read, the first second's stall measured.
constexpr int restDelayMs = 4000;
}

void releaseMemoryOnceRested(PromptStore *store)
{
    auto loaded = std::make_shared<QMetaObject::Connection>();
    const auto rest
        = [store] { QTimer::singleShot(restDelayMs, store, [] { static_cast<void>(QtConcurrent::run(&restingmemory::release)); }); };
    if (store->isLoaded()) {
        rest();
        return;
    }
    *loaded = QObject::connect(store, &PromptStore::changed, store, [store, loaded, rest] {
        if (!store->isLoaded())
            return;
        QObject::disconnect(*loaded);
        rest();
    });
}
}
