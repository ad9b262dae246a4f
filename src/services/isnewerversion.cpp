/*
 * Orders two version texts by turning each into three whole numbers and comparing them from left
 * to right.
 */
#include "services/isnewerversion.h"

#include <QList>

#include <array>

namespace lumarquill
{
namespace
{
std::array<qulonglong, 3> versionParts(QStringView text)
{
    if (const qsizetype plus = text.indexOf(u'+'); plus >= 0)
        text = text.left(plus);
    if (const qsizetype minus = text.indexOf(u'-'); minus >= 0)
        text = text.left(minus);

    std::array<qulonglong, 3> parts {0, 0, 0};
    const QList<QStringView> pieces = text.split(u'.');
    for (qsizetype i = 0; i < pieces.size() && i < qsizetype(parts.size()); ++i) {
        bool ok = false;
        // A part too large for 64 bits fails to convert and also counts as 0.
        const qulonglong number = pieces[i].toULongLong(&ok);
        parts[size_t(i)] = ok ? number : 0;
    }
    return parts;
}
}

bool isNewerVersion(QStringView latest, QStringView current)
{
    const std::array<qulonglong, 3> latestParts = versionParts(latest);
    const std::array<qulonglong, 3> currentParts = versionParts(current);
    // The first differing part decides: for 1.10.0 against 1.9.3, 10 > 9 at index 1 gives true and
    // the last parts are not looked at.
    for (size_t i = 0; i < latestParts.size(); ++i) {
        if (latestParts[i] != currentParts[i])
            return latestParts[i] > currentParts[i];
    }
    return false;
}
}
