#pragma once

#include <QtQuick/private/qaccessiblequickitem_p.h>

namespace accessibility
{

// What a screen reader reads of a one-line field (TextInput, and so TextField): Qt's own interface, except that
// words, characters and sentences are found by textRange, which always returns.
class OneLineFieldAccessible : public QAccessibleQuickItem
{
public:
    explicit OneLineFieldAccessible(QQuickItem *item);

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const override;
};

}
