#include "model/tagtext.h"

#include <QSet>

namespace lumarquill
{
QString joinTagText(const QStringList &tags)
{
    return tags.join(QStringLiteral(", "));
}

QStringList splitTagText(const QString &text)
{
    QStringList tags;
    QSet<QString> seen; // a pasted list of many thousand tags stays quick
    for (const QStringView piece : QStringView(text).split(u',')) {
        const QString tag = piece.trimmed().toString();
        if (!tag.isEmpty() && !seen.contains(tag)) {
            seen.insert(tag);
            tags.append(tag);
        }
    }
    return tags;
}
}
