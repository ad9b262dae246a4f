#include "accessibleinterfaces.h"

#include "declaredrole.h"
#include "onelinefield.h"

#include <QtQuick/private/qquickitem_p.h>

namespace accessibility
{

namespace
{

QAccessibleInterface *interfaceFor(const QString &className, QObject *object)
{
    // Asked from the most derived class up, so these come before Qt Quick's answer for any QQuickItem.
    const bool oneLine = className == QLatin1String("QQuickTextInput");
    const bool text = className == QLatin1String("QQuickTextEdit");
    const bool control = className == QLatin1String("QQuickControl") || className == QLatin1String("QQuickLabel");
    if (!oneLine && !text && !control)
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    if (oneLine)
        return new OneLineFieldAccessible(item);
    if (text)
        return new TextAccessible(item);
    return new DeclaredRoleAccessible(item);
}

}

void installInterfaces()
{
    QAccessible::installFactory(interfaceFor);
}

}
