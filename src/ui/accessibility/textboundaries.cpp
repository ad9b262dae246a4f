/*
 * Finds the piece of a text that belongs to an offset, either by language or by character, word or
 * sentence. Both functions work on the string alone and return half-open ranges in UTF-16 code
 * units, with -1 for both ends when there is no answer. textRange lists the item edges once and
 * then looks up neighbouring edges in that sorted list; languageRun labels each code unit and
 * widens from the offset while the label stays the same.
 */
#include "textboundaries.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace accessibility
{

namespace
{

// Every position where an item starts or ends, in order; walked once from the start, so it always ends.
QList<int> itemEdges(const QString &text, QTextBoundaryFinder::BoundaryType type)
{
    QList<int> edges;
    QTextBoundaryFinder finder(type, text);
    const auto edge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    // toNextBoundary gives -1 past the last boundary, which ends the loop. By word, "ab cd" gives
    // the edges 0, 2, 3 and 5, so the space between two words is a stretch of its own.
    for (int position = 0; position >= 0; position = finder.toNextBoundary()) {
        if (finder.boundaryReasons() & edge)
            edges.append(position);
    }
    return edges;
}

// The edges must be sorted for the binary search. An offset before the first edge gives 0, so text
// ahead of the first item still has a start.
int lastAtOrBefore(const QList<int> &edges, int offset)
{
    const auto it = std::upper_bound(edges.cbegin(), edges.cend(), offset);
    return it == edges.cbegin() ? 0 : *(it - 1);
}

// Strictly after: an offset that is itself an edge gives the next one. Past the last edge the
// text's end stands in.
int firstAfter(const QList<int> &edges, int offset, int length)
{
    const auto it = std::upper_bound(edges.cbegin(), edges.cend(), offset);
    return it == edges.cend() ? length : *it;
}

}

LanguageRun languageRun(const QString &text, int offset)
{
    const int length = int(text.size());
    // Unlike in textRange, -1 is not taken as the end here.
    if (offset < 0 || offset > length)
        return {};
    if (length == 0)
        return { { 0, 0 }, QString() };
    // By code point: a character beyond the first plane (rarer Han ones) is two code units with one script.
    const auto languageOf = [&text, length](int i) -> int {
        char32_t c = text.at(i).unicode();
        // Either half of a surrogate pair looks up the whole character, so both get the same label
        // and a run never splits the pair.
        if (QChar::isHighSurrogate(c) && i + 1 < length && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        else if (QChar::isLowSurrogate(c) && i > 0 && text.at(i - 1).isHighSurrogate())
            c = QChar::surrogateToUcs4(text.at(i - 1), text.at(i));
        switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Bopomofo:
            return 2;
        case QChar::Script_Latin:
            return 1;
        // Other scripts are neutral too and join the run beside them.
        default:
            return 0;
        }
    };
    // Each character's language, the neutral ones taking the one before them (or the first one after).
    QList<int> languages(length, 0);
    int current = 0;
    for (int i = 0; i < length; ++i) {
        const int own = languageOf(i);
        if (own != 0)
            current = own;
        languages[i] = current;
    }
    const auto first = std::find_if(languages.cbegin(), languages.cend(), [](int language) { return language != 0; });
    std::fill(languages.begin(), languages.begin() + (first - languages.cbegin()), first == languages.cend() ? 0 : *first);

    // The end has no character of its own, so it takes the last one. In "Hi 世界" the labels are 1 1
    // 1 2 2: offset 1 gives 0 to 3 in "en", and offset 5 is read as 4 and gives 3 to 5 in "zh".
    const int at = std::min(offset, length - 1);
    int start = at;
    while (start > 0 && languages.at(start - 1) == languages.at(at))
        --start;
    int end = at + 1;
    while (end < length && languages.at(end) == languages.at(at))
        ++end;
    // Indexed by the numbers languageOf returns, so the order here must match them.
    static const QString names[] = { QString(), QStringLiteral("en"), QStringLiteral("zh") };
    return { { start, end }, names[languages.at(at)] };
}

TextRange textRange(const QString &text, int offset, QAccessible::TextBoundaryType type, TextSide side)
{
    const int length = int(text.size());
    if (offset == -1)
        offset = length;
    if (text.isEmpty() || offset < 0 || offset > length)
        return {};

    QTextBoundaryFinder::BoundaryType finderType = QTextBoundaryFinder::Grapheme;
    switch (type) {
    case QAccessible::CharBoundary:
        break;
    case QAccessible::WordBoundary:
        finderType = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        finderType = QTextBoundaryFinder::Sentence;
        break;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::NoBoundary:
        // One line: it is the whole text, with nothing before or after it.
        if (side == TextSide::At)
            return { 0, length };
        return {};
    }

    const QList<int> edges = itemEdges(text, finderType);
    TextRange range;
    switch (side) {
    case TextSide::Before:
        if (offset == 0)
            return {};
        // The item that ends at or before the offset: in "ab cd", offset 5 gives 3 to 5, while
        // offset 4 lies inside "cd" and gives the space, 2 to 3.
        range.end = lastAtOrBefore(edges, offset);
        range.start = range.end == 0 ? 0 : lastAtOrBefore(edges, range.end - 1);
        break;
    case TextSide::At:
        // At the end there is no character to give, but a word or sentence query goes on and
        // yields an empty range at the end.
        if (type == QAccessible::CharBoundary && offset == length)
            return {};
        range.start = lastAtOrBefore(edges, offset);
        range.end = firstAfter(edges, range.start, length);
        break;
    case TextSide::After:
        if (offset >= length)
            return {};
        range.start = firstAfter(edges, offset, length);
        range.end = firstAfter(edges, range.start, length);
        break;
    }
    // An empty range before or after means there is no such item, so it becomes -1 and -1. At the
    // offset itself it is kept, as it still tells the position.
    if (range.start == range.end && side != TextSide::At)
        return {};
    return range;
}

}
