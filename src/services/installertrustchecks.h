#pragma once

#include "services/installertrustcheck.h"

#include <memory>
#include <vector>

namespace lumarquill
{
// Several checks that must all pass, asked in order; the first refusal is the verdict and the rest are not asked.
class AllTrustChecks : public InstallerTrustCheck
{
public:
    explicit AllTrustChecks(std::vector<std::shared_ptr<InstallerTrustCheck>> checks);

    [[nodiscard]] QCoro::Task<std::optional<QString>> check(QString filePath, QUrl address) override;

private:
    std::vector<std::shared_ptr<InstallerTrustCheck>> m_checks;
};

// The checks this system asks of an installer: the minisign signature everywhere, and on Windows also an
// Authenticode signature by the publisher the build pins, when it pins one.
[[nodiscard]] std::shared_ptr<InstallerTrustCheck> systemTrustChecks(std::shared_ptr<InstallerTrustCheck> minisign,
                                                                     const QString &pinnedPublisher);
}
