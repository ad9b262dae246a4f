#pragma once

#include "services/httpsfetch.h"
#include "services/installertrustcheck.h"

#include <QPointer>

#include <functional>

class QNetworkAccessManager;

namespace lumarquill
{
// The trust check outside Windows: the minisign signature published next to the installer (its address +
// ".minisig", fetched under the same https rules) must verify against the trusted public key, and its trusted
// comment must name the file being checked ("file:<name>", as minisign writes it by default).
class MinisignTrustCheck : public InstallerTrustCheck
{
public:
    // trustedKey gives the public key text at the time of each check (empty when none is configured), and
    // fetchOptions the rules the signature is fetched under.
    MinisignTrustCheck(QNetworkAccessManager *network, std::function<HttpsFetch::Options()> fetchOptions,
                       std::function<QString()> trustedKey);

    [[nodiscard]] QCoro::Task<std::optional<QString>> check(QString filePath, QUrl address) override;

    // A signature file is a few hundred bytes; anything far larger is not one.
    static constexpr qint64 maxSignatureSize = 64 * 1024;

private:
    QPointer<QNetworkAccessManager> m_network;
    std::function<HttpsFetch::Options()> m_fetchOptions;
    std::function<QString()> m_trustedKey;
};
}
