#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumarquill
{
// A minisign signature file (".minisig"): an untrusted comment, the signature line (algorithm "Ed" over the
// file itself or "ED" over its BLAKE2b-512 hash, the signer's key id, the Ed25519 signature), the trusted
// comment and the global signature over signature + trusted comment.
class MinisignSignature
{
public:
    static constexpr qsizetype keyIdSize = 8;
    static constexpr qsizetype signatureSize = 64;

    // Gives nothing, with the reason in *error, when the text is not a well-formed signature file.
    [[nodiscard]] static std::optional<MinisignSignature> parse(const QByteArray &text, QString *error = nullptr);

    // True for "ED": the signature covers the BLAKE2b-512 hash of the file rather than the file itself.
    [[nodiscard]] bool isPrehashed() const { return m_prehashed; }
    [[nodiscard]] QByteArray keyId() const { return m_keyId; }
    [[nodiscard]] QByteArray signature() const { return m_signature; }
    // The trusted comment's text, without the "trusted comment: " prefix, exactly as signed.
    [[nodiscard]] QByteArray trustedComment() const { return m_trustedComment; }
    // Whether the trusted comment names fileName: one of its fields, separated by tabs or spaces, reads exactly
    // "file:" + fileName. minisign's own comment is "timestamp:<t>\tfile:<name>", with "\thashed" for "ED".
    [[nodiscard]] bool namesFile(const QString &fileName) const;
    [[nodiscard]] QByteArray globalSignature() const { return m_globalSignature; }

private:
    MinisignSignature() = default;

    bool m_prehashed = false;
    QByteArray m_keyId;
    QByteArray m_signature;
    QByteArray m_trustedComment;
    QByteArray m_globalSignature;
};
}
