#pragma once

#include <QList>
#include <QQuickItem>
#include <QString>

// Finding things in a window's visual tree: list delegates and popup contents are not QObject children of
// the window, so the tests walk the items instead.
namespace windowtree
{
inline void collectItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collectItems(child, name, found);
}

// The first visible item of that name below root: visible items win over ones left from a closed popup or a
// previous page.
inline QQuickItem *findVisible(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    collectItems(root, name, found);
    for (QQuickItem *item : found) {
        if (item->isVisible())
            return item;
    }
    return nullptr;
}

// A popup shows its item in the window's overlay; the item's QObject parent is the popup itself.
inline QObject *findPopup(QQuickItem *item, const QString &name)
{
    if (QObject *owner = item->parent(); owner && owner->objectName() == name && owner->inherits("QQuickPopup"))
        return owner;
    for (QQuickItem *child : item->childItems()) {
        if (QObject *popup = findPopup(child, name))
            return popup;
    }
    return nullptr;
}
}
