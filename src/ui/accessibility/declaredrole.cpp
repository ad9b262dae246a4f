/*
 * Reports an item's declared accessible role, or Qt Quick's own when there is none.
 */
#include "declaredrole.h"

#include <QtQuick/private/qquickaccessibleattached_p.h>

namespace accessibility
{

DeclaredRoleAccessible::DeclaredRoleAccessible(QQuickItem *item) : QAccessibleQuickItem(item)
{ }

QAccessible::Role DeclaredRoleAccessible::role() const
{
    // The attached object can exist for a name alone, so NoRole counts as undeclared.
    if (const QQuickAccessibleAttached *attached = QQuickAccessibleAttached::attachedProperties(object());
        attached && attached->role() != QAccessible::NoRole)
        return attached->role();
    return QAccessibleQuickItem::role();
}

}
