#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumarquill
{
// A minisign public key: the "Ed" algorithm, an 8-byte key id and a 32-byte Ed25519 key.
class MinisignPublicKey
{
public:
    static constexpr qsizetype keyIdSize = 8;
    static constexpr qsizetype keySize = 32;

    // Accepts the base64 line alone ("RWQ…") or a whole minisign.pub file with its untrusted comment line.
    // Gives nothing, with the reason in *error, for anything else.
    [[nodiscard]] static std::optional<MinisignPublicKey> parse(const QString &text, QString *error = nullptr);

    [[nodiscard]] QByteArray keyId() const { return m_keyId; }
    [[nodiscard]] QByteArray key() const { return m_key; }
    // The key id as minisign prints it: upper-case hex, most significant digit first, no leading zeros.
    [[nodiscard]] QString keyIdText() const;

private:
    MinisignPublicKey(QByteArray keyId, QByteArray key)
        : m_keyId(std::move(keyId))
        , m_key(std::move(key))
    {
    }

    QByteArray m_keyId;
    QByteArray m_key;
};
}
