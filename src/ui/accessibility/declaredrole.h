#pragma once

#include <QtQuick/private/qaccessiblequickitem_p.h>

namespace accessibility
{

// A control (a button, a chip, a switch) or a label with the role its Accessible.role says. Qt Quick's own
// interface takes their role from their type alone, so a chip that is a plain button to Qt could never be a check
// box, nor a label a heading.
class DeclaredRoleAccessible : public QAccessibleQuickItem
{
public:
    explicit DeclaredRoleAccessible(QQuickItem *item);

    QAccessible::Role role() const override;
};

}
