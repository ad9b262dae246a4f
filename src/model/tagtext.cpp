#include "model/tagtext.h"

#include <QSet>

#include <algorithm>

namespace lumarquill
{
QString joinTagText(const QStringList &tags)
{
    return tags.join(QStringLiteral(", "));
}

QStringList splitTagText(const QString &text)
{
    // Chinese input methods type these in place of the ASCII comma.
    static constexpr char16_t separators[] = { u',', u'\uFF0C', u'\u3001', u'\uFF1B' };
    QStringList tags;
    QSet<QString> seen; // a pasted list of many thousand tags stays quick
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && std::find(std::begin(separators), std::end(separators), text.at(i).unicode()) == std::end(separators))
            continue;
        const QString tag = QStringView(text).sliced(start, i - start).trimmed().toString();
        if (!tag.isEmpty() && !seen.contains(tag)) {
            seen.insert(tag);
            tags.append(tag);
        }
        start = i + 1;
    }
    return tags;
}
}
