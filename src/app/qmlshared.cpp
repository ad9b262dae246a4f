#include "qmlshared.h"

namespace lumarquill::qmlshared
{
void provide(QQmlEngine *engine, const char *name, QObject *instance)
{
    // The root owns the object; the engine must never delete it as a JavaScript-owned singleton.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    engine->setProperty(name, QVariant::fromValue(instance));
}
}
