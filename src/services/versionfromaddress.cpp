/*
 * Extracts a version with one regular-expression search that begins at the path, or at the start
 * of text without "://".
 */
#include "services/versionfromaddress.h"

#include <QRegularExpression>

namespace lumarquill
{
std::optional<QString> versionFromAddress(const QString &address)
{
    static const QRegularExpression pattern(QStringLiteral("[.-]v?(\\d+\\.\\d+\\.\\d+)"));
    // The host and port are not searched: "https://127.0.0.1:8443/…" would otherwise name version 0.0.1.
    qsizetype from = 0;
    if (const qsizetype schemeEnd = address.indexOf(QStringLiteral("://")); schemeEnd >= 0) {
        const qsizetype pathStart = address.indexOf(u'/', schemeEnd + 3);
        // Without a slash after the host, the search starts at the end and finds nothing.
        from = pathStart < 0 ? address.size() : pathStart;
    }
    const QRegularExpressionMatch match = pattern.match(address, from);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}
}
