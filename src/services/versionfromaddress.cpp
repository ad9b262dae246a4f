#include "services/versionfromaddress.h"

#include "services/installerfilename.h"

#include <QRegularExpression>
#include <QUrl>

namespace lumarquill
{
std::optional<QString> versionFromAddress(const QString &address)
{
    static const QRegularExpression pattern(QStringLiteral("[.-]v?(\\d+\\.\\d+\\.\\d+)"));
    // Only the file name, the one that is downloaded, checked and run: a version in a folder, the host, the port
    // or the query is not the installer's ("…/channel-9.9.9/Lumarquill-linux-v1.0.0.run" is 1.0.0).
    const QRegularExpressionMatch match = pattern.match(installerFileName(QUrl(address, QUrl::StrictMode)));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}
}
