#pragma once

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace lumarquill
{
// Decides whether a downloaded installer may run: it must carry a valid signature that we trust.
class InstallerTrustCheck
{
public:
    virtual ~InstallerTrustCheck() = default;

    // Nothing when the installer at filePath, downloaded from address, is genuinely ours; otherwise why not.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> check(QString filePath, QUrl address) = 0;
};
}
