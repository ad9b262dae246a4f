#pragma once

#include <QQmlEngine>

namespace lumarquill::qmlshared
{
// The root's shared objects reach QML as singletons of the module "Lumarquill" (PromptStore, Library,
// Dialogs, Navigator). The type is registered once per process; each engine answers with the instance its
// root provided, so several windows or test engines each see their own.
void provide(QQmlEngine *engine, const char *name, QObject *instance);

template<typename T>
void registerType(const char *name)
{
    qmlRegisterSingletonType<T>("Lumarquill", 1, 0, name, [name](QQmlEngine *engine, QJSEngine *) -> T * {
        auto *instance = qobject_cast<T *>(engine->property(name).value<QObject *>());
        Q_ASSERT_X(instance, name, "the application root provides this object before loading QML");
        return instance;
    });
}
}
