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

// The run of one language around offset (the end counts as the last run's): Chinese for Han characters, English
// for Latin letters, and signs, digits and spaces with the run before them (the one after, at the start). A
// screen reader reads each run in its language's voice. Empty language: a text with neither.
struct LanguageRun {
    TextRange range;
    QString language;
};
LanguageRun languageRun(const QString &text, int offset);

}
