#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace lumarquill
{
// Keeps the keyboard focus in sight inside a scrolling area (a Flickable, ListView or a dialog's body): when the
// focus moves from the keyboard or the program to an item in the area's content, the area scrolls the least it
// must to show that item whole. Focus given by a mouse press does not scroll, so the pressed control stays under
// the pointer. An item inside an inner scrolling area is shown through that area, and an item that wants to be
// seen with its label and message (revealWhole set on an ancestor) is shown with them when they fit.
class FocusInView : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);
    [[nodiscard]] qreal margin() const { return m_margin; }
    void setMargin(qreal margin);

    // Scrolls so that the item is seen; does nothing for an item outside the area's content.
    Q_INVOKABLE void reveal(QQuickItem *item);

signals:
    void flickableChanged();
    void marginChanged();

private Q_SLOTS:
    void deferredFollow();

private:
    void watchWindow();
    void focusMoved();
    [[nodiscard]] QQuickItem *focusedContentItem() const;

    QPointer<QQuickItem> m_flickable;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConnection;
    qreal m_margin = 8;
    bool m_followPending = false;
};
}
