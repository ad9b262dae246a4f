#include "onelinefield.h"

#include "accessibleinterfaces.h"

#include "textboundaries.h"

#include <QtQuick/private/qquickitem_p.h>

namespace accessibility
{

namespace
{

QString textIn(
    const QAccessibleTextInterface &field, int offset, QAccessible::TextBoundaryType type, TextSide side, int *startOffset, int *endOffset)
{
    const QString text = field.text(0, field.characterCount());
    const TextRange range = textRange(text, offset, type, side);
    *startOffset = range.start;
    *endOffset = range.end;
    return range.start < 0 ? QString() : text.mid(range.start, range.end - range.start);
}

QAccessibleInterface *interfaceFor(const QString &className, QObject *object)
{
    // Asked from the most derived class up, so this comes before Qt Quick's answer for any QQuickItem.
    if (className != QLatin1String("QQuickTextInput"))
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new OneLineFieldAccessible(item);
}

}

OneLineFieldAccessible::OneLineFieldAccessible(QQuickItem *item) : QAccessibleQuickItem(item)
{ }

QString OneLineFieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const
{
    return textIn(*this, offset, type, TextSide::Before, startOffset, endOffset);
}

QString OneLineFieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const
{
    return textIn(*this, offset, type, TextSide::At, startOffset, endOffset);
}

QString OneLineFieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const
{
    return textIn(*this, offset, type, TextSide::After, startOffset, endOffset);
}

void installInterfaces()
{
    QAccessible::installFactory(interfaceFor);
}

}
