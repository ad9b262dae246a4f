#include "services/versionfromaddress.h"

#include <QRegularExpression>

namespace lumarquill
{
std::optional<QString> versionFromAddress(const QString &address)
{
    static const QRegularExpression pattern(QStringLiteral("[.-]v?(\\d+\\.\\d+\\.\\d+)"));
    const QRegularExpressionMatch match = pattern.match(address);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}
}
