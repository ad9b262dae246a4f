#include "accessibleinterfaces.h"

#include "declaredrole.h"
#include "onelinefield.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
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

// The control that has the focus as the first window becomes active is told once that window is: told before,
// as Qt does, a screen reader drops it and says the window's name alone.
void tellFocusOnFirstActivation()
{
    auto *once = new QObject(qApp);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, once, [once](QWindow *window) {
        if (!window)
            return;
        once->deleteLater();
        QTimer::singleShot(0, window, [window = QPointer<QWindow>(window)] {
            QObject *focused = window ? window->focusObject() : nullptr;
            if (!focused || focused == window || !QAccessible::isActive())
                return;
            QAccessibleEvent event(focused, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        });
    });
}

void installInterfaces()
{
    QAccessible::installFactory(interfaceFor);
    tellFocusOnFirstActivation();
}

}
