/*
 * Answers a screen reader's questions about a text item by fetching the whole text afresh and
 * passing it to languageRun or textRange, so no positions are kept between calls. TextAccessible
 * turns a language run into an attribute string. OneLineFieldAccessible sends its three offset
 * queries through textIn, and they differ only in the TextSide they pass.
 */
#include "onelinefield.h"

#include "textboundaries.h"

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
    // With no such item both offsets are -1 and the string is empty. In "ab cd" the word at offset
    // 1 gives 0, 2 and "ab".
    return range.start < 0 ? QString() : text.mid(range.start, range.end - range.start);
}

}

TextAccessible::TextAccessible(QQuickItem *item) : QAccessibleQuickItem(item)
{ }

QString TextAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // An offset outside the text gives -1 for both ends.
    const LanguageRun run = languageRun(text(0, characterCount()), offset);
    *startOffset = run.range.start;
    *endOffset = run.range.end;
    return run.language.isEmpty() ? QString() : QStringLiteral("language:%1;").arg(run.language);
}

void *TextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Other roles are left to Qt Quick's interface, which decides for itself whether they offer
    // text.
    if (type == QAccessible::TextInterface && role() == QAccessible::Paragraph)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleQuickItem::interface_cast(type);
}

OneLineFieldAccessible::OneLineFieldAccessible(QQuickItem *item) : TextAccessible(item)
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

}
