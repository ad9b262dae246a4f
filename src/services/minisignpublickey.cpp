/*
 * Turns the text of a public key into its key id and key bytes, or into a reason for refusal.
 * Parsing picks out the one key line, decodes it and checks length and algorithm before an object
 * is built, so each parsed key has parts of the right size.
 */
#include "services/minisignpublickey.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace lumarquill
{
namespace
{
std::optional<MinisignPublicKey> refuse(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}
}

std::optional<MinisignPublicKey> MinisignPublicKey::parse(const QString &text, QString *error)
{
    QString keyLine;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("untrusted comment:")))
            continue;
        // A second key line is refused rather than ignored, so which key is meant is never
        // ambiguous.
        if (!keyLine.isEmpty())
            return refuse(error, QStringLiteral("The public key has more than one key line"));
        keyLine = trimmed;
    }
    if (keyLine.isEmpty())
        return refuse(error, QStringLiteral("No trusted public key is configured"));

    const auto decoded = QByteArray::fromBase64Encoding(keyLine.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // 2 + 8 + 32 = 42 bytes: algorithm at 0, key id at 2, key at 10.
    if (!decoded || decoded.decoded.size() != 2 + keyIdSize + keySize)
        return refuse(error, QStringLiteral("The public key is not a minisign public key"));
    const QByteArray &bytes = decoded.decoded;
    if (bytes.left(2) != QByteArrayLiteral("Ed"))
        return refuse(error, QStringLiteral("The public key uses an unsupported algorithm"));
    return MinisignPublicKey(bytes.mid(2, keyIdSize), bytes.mid(2 + keyIdSize, keySize));
}

QString MinisignPublicKey::keyIdText() const
{
    // Stored little-endian, shown most significant byte first and, as minisign does, without leading zeros.
    QByteArray reversed = m_keyId;
    std::reverse(reversed.begin(), reversed.end());
    const QString digits = QString::fromLatin1(reversed.toHex().toUpper());
    // Id bytes 01 02 03 and five zeros become "0000000000030201", shown as "30201"; an id of all
    // zeros has no match and gives "0".
    const qsizetype first = digits.indexOf(QRegularExpression(QStringLiteral("[^0]")));
    return first < 0 ? QStringLiteral("0") : digits.mid(first);
}
}
