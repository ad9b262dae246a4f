#pragma once

#include <QAccessible>
#include <QString>

namespace accessibility
{

// Which item a screen reader asks for: the one before an offset, the one around it, or the one after it.
enum class TextSide { Before, At, After };

struct TextRange {
    int start = -1;
    int end = -1;
    bool isEmpty() const { return start < 0 || start >= end; }
};

// The character, word, sentence or line of a one-line text before, at or after offset (-1 is the end), the way
// QAccessibleTextInterface's own helpers count them, but always in a bounded number of steps: Qt 6.4's word
// search spins for ever when asked for the word at the end of a text that ends in a word.
TextRange textRange(const QString &text, int offset, QAccessible::TextBoundaryType type, TextSide side);

}
