#pragma once

#include <QtQuick/private/qaccessiblequickitem_p.h>

namespace accessibility
{

// A text item (TextEdit, TextArea, TextInput, TextField) as a screen reader reads it: Qt's own interface, but its
// text has attributes in runs that cover it all, so that a field's value is read when the focus comes to it (an
// empty range leaves a screen reader with no text to read); each run says its language, so that English inside
// Chinese is read in the English voice and the other way round.
class TextAccessible : public QAccessibleQuickItem
{
public:
    explicit TextAccessible(QQuickItem *item);

    QString attributes(int offset, int *startOffset, int *endOffset) const override;

protected:
    // A paragraph keeps its text to move through, as a static text does.
    void *interface_cast(QAccessible::InterfaceType type) override;
};

// A one-line field (TextInput, and so TextField): words, characters and sentences are found by textRange, which
// always returns.
class OneLineFieldAccessible : public TextAccessible
{
public:
    explicit OneLineFieldAccessible(QQuickItem *item);

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const override;
};

}
