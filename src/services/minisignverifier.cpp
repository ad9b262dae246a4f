/*
 * Decides whether a file carries a valid Ed25519 signature, giving up with a readable reason at
 * the first step that fails. verifyFile compares key ids before it opens the file, then reduces
 * the contents to one message, either the digest from hashFile or the raw bytes. That message goes
 * through verifies, and a second call covers the trusted comment, whose text is therefore proven
 * only once verifyFile has returned nothing.
 */
#include "services/minisignverifier.h"

#include <QFile>

#include <sodium.h>

namespace lumarquill
{
namespace
{
const auto *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// The BLAKE2b-512 hash of the file, read in pieces so a large installer is never held in memory whole.
std::optional<QByteArray> hashFile(QFile &file, QString *error)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0) {
            *error = QStringLiteral("Could not read the installer: ") + file.errorString();
            return std::nullopt;
        }
        if (read == 0)
            break;
        // Hashes only the bytes just read: a 100000-byte file can arrive as 65536 and then 34464,
        // leaving old data in the buffer's tail.
        crypto_generichash_update(&state, bytes(buffer), static_cast<unsigned long long>(read));
    }
    QByteArray hash(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char *>(hash.data()), static_cast<size_t>(hash.size()));
    return hash;
}

bool verifies(const QByteArray &signature, const QByteArray &message, const MinisignPublicKey &key)
{
    // libsodium takes no length for the signature or key, so they must already hold 64 and 32
    // bytes.
    return crypto_sign_verify_detached(bytes(signature), bytes(message), static_cast<unsigned long long>(message.size()),
                                       bytes(key.key()))
        == 0;
}
}

std::optional<QString> MinisignVerifier::verifyFile(const QString &path, const MinisignSignature &signature,
                                                    const MinisignPublicKey &key, qint64 largestLegacy)
{
    // Repeated calls are fine: sodium_init gives 1 when already initialised, and only a negative
    // result is a failure.
    if (sodium_init() < 0)
        return QStringLiteral("The signature library could not be initialised");
    if (signature.keyId() != key.keyId())
        return QStringLiteral("The installer is signed with a key that is not trusted");

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not read the installer: ") + file.errorString();

    QByteArray message;
    if (signature.isPrehashed()) {
        QString error;
        const std::optional<QByteArray> hash = hashFile(file, &error);
        if (!hash)
            return error;
        message = *hash;
    } else {
        // The legacy form signs the file itself, so it has to be read whole: only a small one is.
        message = file.read(largestLegacy + 1);
        // The extra byte requested reveals an oversized file without reading the rest: with a
        // limit of 8388608, getting 8388609 bytes is enough.
        if (message.size() > largestLegacy)
            return QStringLiteral("The installer carries a legacy signature, accepted only for files of at most %1 bytes; it must be signed prehashed")
                .arg(largestLegacy);
        // read() returns just a byte array, so a failed read shows only in error().
        if (file.error() != QFileDevice::NoError)
            return QStringLiteral("Could not read the installer: ") + file.errorString();
    }

    if (!verifies(signature.signature(), message, key))
        return QStringLiteral("The installer's signature is not valid");
    if (!verifies(signature.globalSignature(), signature.signature() + signature.trustedComment(), key))
        return QStringLiteral("The signature's trusted comment is not valid");
    return std::nullopt;
}
}
