#include "model/tagtext.h"

#include <QSet>

#include <algorithm>

namespace lumarquill
{
QString joinTagText(const QStringList &tags)
{
    return tags.join(QStringLiteral(", "));
}

QStringList splitTagText(const QString &text, const QStringList &kept)
{
    // Chinese input methods type these in place of the ASCII comma.
    static constexpr char16_t separators[] = { u'\uFF0C', u'\u3001', u'\uFF1B' };
    const auto isSeparator
        = [](QChar c) { return std::find(std::begin(separators), std::end(separators), c.unicode()) != std::end(separators); };
    QStringList tags;
    QSet<QString> seen; // a pasted list of many thousand tags stays quick
    const auto add = [&tags, &seen](QStringView piece) {
        const QString tag = piece.trimmed().toString();
        if (!tag.isEmpty() && !seen.contains(tag)) {
            seen.insert(tag);
            tags.append(tag);
        }
    };
    for (const QStringView piece : QStringView(text).split(u',')) {
        // A tag saved whole and left as it was stays whole, whatever marks it holds.
        if (!kept.isEmpty() && kept.contains(piece.trimmed())) {
            add(piece);
            continue;
        }
        qsizetype start = 0;
        for (qsizetype i = 0; i <= piece.size(); ++i) {
            if (i < piece.size() && !isSeparator(piece.at(i)))
                continue;
            add(piece.sliced(start, i - start));
            start = i + 1;
        }
    }
    return tags;
}
}
