#include "services/minisigntrustcheck.h"

#include "services/minisignverifier.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QNetworkAccessManager>
#include <QtConcurrent/QtConcurrentRun>

namespace lumarquill
{
MinisignTrustCheck::MinisignTrustCheck(QNetworkAccessManager *network, HttpsFetch::Options fetchOptions,
                                       std::function<QString()> trustedKey)
    : m_network(network)
    , m_fetchOptions(std::move(fetchOptions))
    , m_trustedKey(std::move(trustedKey))
{
    m_fetchOptions.maxBodySize = maxSignatureSize;
}

QCoro::Task<std::optional<QString>> MinisignTrustCheck::check(QString filePath, QUrl address)
{
    QString keyError;
    const std::optional<MinisignPublicKey> key = MinisignPublicKey::parse(m_trustedKey ? m_trustedKey() : QString(), &keyError);
    if (!key)
        co_return keyError;

    const QUrl signatureAddress(address.toString(QUrl::FullyEncoded) + QStringLiteral(".minisig"), QUrl::StrictMode);
    auto buffer = std::make_shared<QBuffer>();
    buffer->open(QIODevice::WriteOnly);
    // The buffer is shared with the callback, so it lives as long as either needs it.
    const HttpsFetch::Outcome fetched = co_await HttpsFetch::get(m_network.data(), signatureAddress, m_fetchOptions,
                                                                 [buffer](QString *) -> QIODevice * { return buffer.get(); });
    if (fetched.failure)
        co_return QStringLiteral("Could not download the installer's signature: ") + *fetched.failure;
    if (fetched.status != 200)
        co_return QStringLiteral("The installer has no signature (status code %1 for %2)")
            .arg(fetched.status)
            .arg(signatureAddress.toDisplayString());

    QString signatureError;
    const std::optional<MinisignSignature> signature = MinisignSignature::parse(buffer->data(), &signatureError);
    if (!signature)
        co_return signatureError;

    // Hashing a large installer is pure work; it runs beside the window rather than in its way.
    const MinisignSignature parsedSignature = *signature;
    const MinisignPublicKey trustedKey = *key;
    co_return co_await QtConcurrent::run([filePath, parsedSignature, trustedKey] {
        return MinisignVerifier::verifyFile(filePath, parsedSignature, trustedKey);
    });
}
}
