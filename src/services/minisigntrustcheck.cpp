#include "services/minisigntrustcheck.h"

#include "services/minisignverifier.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QtConcurrent/QtConcurrentRun>

namespace lumarquill
{
namespace
{
std::optional<QString> verifyWithKey(const QString &filePath, const QByteArray &signatureText, const QString &keyText)
{
    QString error;
    const std::optional<MinisignPublicKey> key = MinisignPublicKey::parse(keyText, &error);
    if (!key)
        return error;
    const std::optional<MinisignSignature> signature = MinisignSignature::parse(signatureText, &error);
    if (!signature)
        return error;
    if (const std::optional<QString> invalid = MinisignVerifier::verifyFile(filePath, *signature, *key))
        return invalid;
    // A genuine signature of an older release must not pass for a newer one put under the newer name: the signed
    // comment has to name the very file that was saved and is about to run.
    const QString name = QFileInfo(filePath).fileName();
    if (!signature->namesFile(name))
        return QStringLiteral("The signature's trusted comment does not name the file ") + name;
    return std::nullopt;
}
}

MinisignTrustCheck::MinisignTrustCheck(QNetworkAccessManager *network, std::function<HttpsFetch::Options()> fetchOptions,
                                       std::function<QString()> trustedKey)
    : m_network(network)
    , m_fetchOptions(std::move(fetchOptions))
    , m_trustedKey(std::move(trustedKey))
{
}

QCoro::Task<std::optional<QString>> MinisignTrustCheck::check(QString filePath, QUrl address)
{
    const QString keyText = m_trustedKey ? m_trustedKey() : QString();
    // Without a usable trusted key nothing can be trusted; the signature is not even fetched.
    if (QString keyError; !MinisignPublicKey::parse(keyText, &keyError))
        co_return keyError;

    const QUrl signatureAddress(address.toString(QUrl::FullyEncoded) + QStringLiteral(".minisig"), QUrl::StrictMode);
    // The buffer is shared with the callback, so it lives as long as either needs it.
    auto buffer = std::make_shared<QBuffer>();
    buffer->open(QIODevice::WriteOnly);
    // Every awaited task is a named local: GCC 12 destroys some temporaries of a co_await expression twice.
    HttpsFetch::OpenBody intoBuffer = [buffer](QString *) -> QIODevice * { return buffer.get(); };
    HttpsFetch::Options options = m_fetchOptions();
    options.maxBodySize = maxSignatureSize;
    QCoro::Task<HttpsFetch::Outcome> fetching = HttpsFetch::get(m_network.data(), signatureAddress, options, std::move(intoBuffer));
    const HttpsFetch::Outcome fetched = co_await fetching;
    if (fetched.failure)
        co_return QStringLiteral("Could not download the installer's signature: ") + *fetched.failure;
    if (fetched.status != 200)
        co_return QStringLiteral("The installer has no signature (status code %1 for %2)")
            .arg(fetched.status)
            .arg(signatureAddress.toDisplayString());

    // Parsing and hashing a large installer are pure work; they run beside the window rather than in its way.
    const QByteArray signatureText = buffer->data();
    QFuture<std::optional<QString>> verifying
        = QtConcurrent::run([filePath, signatureText, keyText] { return verifyWithKey(filePath, signatureText, keyText); });
    std::optional<QString> verdict = co_await verifying;
    co_return verdict;
}
}
