/*
 * Splits a signature file into its parts and answers whether its trusted comment names a given
 * file. Parsing checks the form only: line count, prefixes, decoded sizes and algorithm. Whether
 * the signatures hold is left to MinisignVerifier, so the comment, and with it namesFile, proves
 * something only after that check has passed.
 */
#include "services/minisignsignature.h"

#include <QList>

namespace lumarquill
{
namespace
{
std::optional<MinisignSignature> refuse(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// Surrounding white space is tolerated, any other foreign character is not. An empty line decodes
// to no bytes, which the callers' size checks refuse.
std::optional<QByteArray> decodeBase64(const QByteArray &line)
{
    const auto decoded = QByteArray::fromBase64Encoding(line.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}
}

bool MinisignSignature::namesFile(const QString &fileName) const
{
    // An empty name would otherwise match a bare "file:" field.
    if (fileName.isEmpty())
        return false;
    // Searched rather than split, so a name with spaces in it (minisign writes it as it is) still matches.
    const QByteArray field = QByteArrayLiteral("file:") + fileName.toUtf8();
    const auto isSeparator = [](char c) { return c == '\t' || c == ' '; };
    // A hit inside a longer field must not end the search: for "app" in "file:app2 file:app", the
    // hit at 0 is followed by "2", and the search goes on from 1 to the real field at 10.
    for (qsizetype at = m_trustedComment.indexOf(field); at >= 0; at = m_trustedComment.indexOf(field, at + 1)) {
        const qsizetype end = at + field.size();
        const bool startsField = at == 0 || isSeparator(m_trustedComment.at(at - 1));
        const bool endsField = end == m_trustedComment.size() || isSeparator(m_trustedComment.at(end));
        if (startsField && endsField)
            return true;
    }
    return false;
}

std::optional<MinisignSignature> MinisignSignature::parse(const QByteArray &text, QString *error)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        // Files with CRLF line ends are accepted; the "\r" must go, or it would count as part of
        // the trusted comment and break the global signature.
        if (line.endsWith('\r'))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != 4)
        return refuse(error, QStringLiteral("The signature file does not have the four lines of a minisign signature"));

    static const QByteArray untrustedPrefix = QByteArrayLiteral("untrusted comment: ");
    static const QByteArray trustedPrefix = QByteArrayLiteral("trusted comment: ");
    if (!lines[0].startsWith(untrustedPrefix))
        return refuse(error, QStringLiteral("The signature file does not start with an untrusted comment"));
    if (!lines[2].startsWith(trustedPrefix))
        return refuse(error, QStringLiteral("The signature file has no trusted comment"));

    const std::optional<QByteArray> signatureLine = decodeBase64(lines[1]);
    // 2 + 8 + 64 = 74 bytes: algorithm, key id, signature.
    if (!signatureLine || signatureLine->size() != 2 + keyIdSize + signatureSize)
        return refuse(error, QStringLiteral("The signature line is not a minisign signature"));
    const QByteArray algorithm = signatureLine->left(2);
    // The two differ only in case, and that case selects what was signed.
    if (algorithm != QByteArrayLiteral("Ed") && algorithm != QByteArrayLiteral("ED"))
        return refuse(error, QStringLiteral("The signature uses an unsupported algorithm"));

    const std::optional<QByteArray> global = decodeBase64(lines[3]);
    if (!global || global->size() != signatureSize)
        return refuse(error, QStringLiteral("The global signature is not a minisign signature"));

    // Filled only after every check, so no half-parsed signature gets out.
    MinisignSignature signature;
    signature.m_prehashed = algorithm == QByteArrayLiteral("ED");
    signature.m_keyId = signatureLine->mid(2, keyIdSize);
    signature.m_signature = signatureLine->mid(2 + keyIdSize, signatureSize);
    // Kept byte for byte, without trimming, because the global signature covers these bytes.
    signature.m_trustedComment = lines[2].mid(trustedPrefix.size());
    signature.m_globalSignature = *global;
    return signature;
}
}
