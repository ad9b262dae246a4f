#include "picker/snippet.h"

#include <QChar>

#include <algorithm>

namespace lumarquill::picker
{
namespace
{
constexpr char16_t ellipsis = u'\u2026';

// Moves a position off the second half of a surrogate pair, so a cut never splits a character.
qsizetype wholeCharacter(const QString &text, qsizetype at)
{
    if (at > 0 && at < text.size() && text.at(at).isLowSurrogate())
        --at;
    return at;
}
}

Snippet snippetOf(const QString &content, qsizetype anchor, const QList<MarkRange> &marks, qsizetype width)
{
    qsizetype lineStart = 0;
    if (anchor >= 0 && anchor <= content.size()) {
        lineStart = anchor == 0 ? 0 : content.lastIndexOf(u'\n', anchor - 1) + 1;
    } else {
        anchor = -1;
        // The first line with text.
        while (lineStart < content.size() && content.at(lineStart).isSpace())
            ++lineStart;
        const qsizetype lineBreak = content.lastIndexOf(u'\n', lineStart);
        lineStart = std::max<qsizetype>(lineBreak + 1, 0);
    }
    qsizetype lineEnd = content.indexOf(u'\n', lineStart);
    if (lineEnd < 0)
        lineEnd = content.size();
    while (lineStart < lineEnd && content.at(lineStart).isSpace())
        ++lineStart;
    while (lineEnd > lineStart && content.at(lineEnd - 1).isSpace())
        --lineEnd;

    // A long line is cut to width, leaving a third of it before the anchor.
    qsizetype from = lineStart;
    if (anchor >= 0 && lineEnd - lineStart > width && anchor - lineStart > width / 3)
        from = wholeCharacter(content, std::min(anchor - width / 3, lineEnd - width));
    const qsizetype to = wholeCharacter(content, std::min(lineEnd, from + width));

    Snippet snippet;
    const bool cutBefore = from > lineStart;
    const bool cutAfter = to < lineEnd;
    if (cutBefore)
        snippet.text += ellipsis;
    const qsizetype offset = snippet.text.size() - from; // a position in the content plus this is one in the text
    snippet.text += QStringView(content).sliced(from, to - from);
    if (cutAfter)
        snippet.text += ellipsis;
    for (const MarkRange &mark : marks) {
        const qsizetype start = std::max<qsizetype>(mark.start, from);
        const qsizetype end = std::min<qsizetype>(mark.start + mark.length, to);
        if (end > start)
            snippet.marks.append({int(start + offset), int(end - start)});
    }
    return snippet;
}
}
