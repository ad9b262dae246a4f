#include "services/installerfilename.h"

namespace lumarquill
{
namespace
{
bool isForbidden(QChar c)
{
    // Separators of every platform, the characters Windows refuses in names, and control characters.
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || reserved.contains(c);
}
}

QString installerFileName(const QUrl &address)
{
    // The last segment as sent, then decoded: "%2F" is part of the name, not a separator, and is replaced below
    // like any other separator.
    const QString path = address.path(QUrl::FullyEncoded);
    QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(u'/') + 1).toUtf8());
    for (QChar &c : name) {
        if (isForbidden(c))
            c = u'_';
    }
    // Windows drops trailing dots and spaces silently, which would make a different file than the one reported.
    while (!name.isEmpty() && (name.back() == u'.' || name.back().isSpace()))
        name.chop(1);
    name = name.trimmed();
    if (name.isEmpty())
        return QString::fromUtf16(installerFallbackName);
    return name;
}
}
