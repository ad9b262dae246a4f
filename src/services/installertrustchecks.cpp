/*
 * Runs trust checks on a downloaded installer one after another, passing each the same file path
 * and address. An empty result means acceptance and a text is the reason for refusal, so control
 * moves on only after an empty one. systemTrustChecks picks between the bare minisign check and a
 * chain that puts it ahead of the Authenticode check.
 */
#include "services/installertrustchecks.h"

#ifdef Q_OS_WIN
#include "platform/codesignature.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#endif

namespace lumarquill
{
namespace
{
#ifdef Q_OS_WIN
// WinVerifyTrust bound to the pinned publisher, on a worker: it may reach the network for revocation lists.
class AuthenticodeTrustCheck : public InstallerTrustCheck
{
public:
    explicit AuthenticodeTrustCheck(QString publisher)
        : m_publisher(std::move(publisher))
    {
    }

    QCoro::Task<std::optional<QString>> check(QString filePath, QUrl) override
    {
        // Path and publisher are captured by value, so the worker thread never reads this object.
        QFuture<std::optional<QString>> verifying
            = QtConcurrent::run([filePath, publisher = m_publisher] { return verifyCodeSignature(filePath, publisher); });
        std::optional<QString> verdict = co_await verifying;
        co_return verdict;
    }

private:
    QString m_publisher;
};
#endif
}

AllTrustChecks::AllTrustChecks(std::vector<std::shared_ptr<InstallerTrustCheck>> checks)
    : m_checks(std::move(checks))
{
}

QCoro::Task<std::optional<QString>> AllTrustChecks::check(QString filePath, QUrl address)
{
    // A copy: the list stays whole while a check is awaited, whatever happens to this object's owner.
    const std::vector<std::shared_ptr<InstallerTrustCheck>> checks = m_checks;
    for (const std::shared_ptr<InstallerTrustCheck> &trustCheck : checks) {
        // Named before the await, which avoids the GCC 12 double destruction noted in
        // HttpsFetch::get.
        QCoro::Task<std::optional<QString>> checking = trustCheck->check(filePath, address);
        std::optional<QString> refusal = co_await checking;
        if (refusal)
            co_return refusal;
    }
    // An empty list also ends here and so accepts.
    co_return std::nullopt;
}

std::shared_ptr<InstallerTrustCheck> systemTrustChecks(std::shared_ptr<InstallerTrustCheck> minisign, const QString &pinnedPublisher)
{
#ifdef Q_OS_WIN
    // A publisher of only spaces counts as none; otherwise the text is passed on untrimmed.
    if (!pinnedPublisher.trimmed().isEmpty())
        return std::make_shared<AllTrustChecks>(
            std::vector<std::shared_ptr<InstallerTrustCheck>>{std::move(minisign), std::make_shared<AuthenticodeTrustCheck>(pinnedPublisher)});
#else
    Q_UNUSED(pinnedPublisher)
#endif
    return minisign;
}
}
