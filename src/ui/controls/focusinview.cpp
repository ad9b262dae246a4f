#include "focusinview.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <algorithm>

namespace lumarquill
{
namespace
{
// The item's own geometry in the content's coordinates (a text item's bounding rectangle follows its text).
QRectF rectIn(QQuickItem *item, QQuickItem *content)
{
    return item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
}

// The Flickable whose content item is this item, if any (a ListView's or ScrollView's included).
QQuickItem *flickableOfContent(QQuickItem *item)
{
    QQuickItem *owner = item ? item->parentItem() : nullptr;
    if (!owner || !owner->inherits("QQuickFlickable"))
        return nullptr;
    return owner->property("contentItem").value<QQuickItem *>() == item ? owner : nullptr;
}

// The new scroll position along one axis that shows [start, end] within a view of the given size, moving as
// little as possible and never past the content's bounds.
qreal scrolledTo(qreal position, qreal viewSize, qreal origin, qreal contentSize, qreal start, qreal end)
{
    if (contentSize <= viewSize)
        return position;
    if (end > position + viewSize)
        position = end - viewSize;
    if (start < position)
        position = start;
    return std::clamp(position, origin, origin + contentSize - viewSize);
}
}

void FocusInView::setFlickable(QQuickItem *flickable)
{
    if (m_flickable == flickable)
        return;
    if (m_flickable)
        disconnect(m_flickable, nullptr, this, nullptr);
    m_flickable = flickable;
    if (m_flickable) {
        connect(m_flickable, &QQuickItem::windowChanged, this, &FocusInView::watchWindow);
        // A message shown under a field or a card that grew moves the focused item; follow it once laid out.
        connect(m_flickable, SIGNAL(contentHeightChanged()), this, SLOT(deferredFollow()));
    }
    watchWindow();
    emit flickableChanged();
}

void FocusInView::setMargin(qreal margin)
{
    if (qFuzzyCompare(m_margin, margin))
        return;
    m_margin = margin;
    emit marginChanged();
}

void FocusInView::watchWindow()
{
    QQuickWindow *window = m_flickable ? m_flickable->window() : nullptr;
    if (window == m_window)
        return;
    disconnect(m_focusConnection);
    m_window = window;
    if (m_window)
        m_focusConnection = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &FocusInView::focusMoved);
}

QQuickItem *FocusInView::focusedContentItem() const
{
    return m_window ? m_window->activeFocusItem() : nullptr;
}

void FocusInView::focusMoved()
{
    // A press gives focus to what is under the pointer; scrolling now would pull it away before the release.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    reveal(focusedContentItem());
    // What the same change shows or hides (a message under a field) is placed only with the next frame.
    deferredFollow();
}

void FocusInView::deferredFollow()
{
    // Positions settle only when the frame's layouts have run; follow the focus once that frame is out.
    if (!m_window || m_followPending)
        return;
    m_followPending = true;
    connect(
        m_window, &QQuickWindow::frameSwapped, this,
        [this] {
            m_followPending = false;
            if (QGuiApplication::mouseButtons() == Qt::NoButton)
                reveal(focusedContentItem());
        },
        static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::SingleShotConnection));
    m_window->update();
}

void FocusInView::reveal(QQuickItem *item)
{
    if (!m_flickable || !item || !m_flickable->isVisible())
        return;
    const auto content = m_flickable->property("contentItem").value<QQuickItem *>();
    if (!content)
        return;

    QQuickItem *target = item;
    QQuickItem *whole = nullptr;
    QQuickItem *ancestor = item;
    for (; ancestor && ancestor != content; ancestor = ancestor->parentItem()) {
        if (!whole && ancestor->property("revealWhole").toBool())
            whole = ancestor;
        // Inside an inner scrolling area the area itself is what must be seen.
        if (QQuickItem *inner = flickableOfContent(ancestor->parentItem()); inner && inner != m_flickable) {
            target = inner;
            whole = nullptr;
        }
    }
    if (!ancestor)
        return; // not in this area
    if (whole) {
        const QRectF wholeRect = rectIn(whole, content);
        if (wholeRect.height() + 2 * m_margin <= m_flickable->height() && wholeRect.width() <= m_flickable->width())
            target = whole;
    }

    const QRectF rect = rectIn(target, content);
    const auto real = [this](const char *name) { return m_flickable->property(name).toReal(); };
    const qreal x = scrolledTo(real("contentX"), m_flickable->width(), real("originX"), real("contentWidth"),
                               rect.left() - m_margin, rect.right() + m_margin);
    const qreal y = scrolledTo(real("contentY"), m_flickable->height(), real("originY"), real("contentHeight"),
                               rect.top() - m_margin, rect.bottom() + m_margin);
    if (!qFuzzyCompare(x, real("contentX")))
        m_flickable->setProperty("contentX", x);
    if (!qFuzzyCompare(y, real("contentY")))
        m_flickable->setProperty("contentY", y);
}
}
