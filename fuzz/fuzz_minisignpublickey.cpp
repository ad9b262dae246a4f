// Arbitrary text as the configured minisign public key. Checks: parsing never crashes; a key that is accepted
// has its fixed sizes, and its canonical form (comment line plus the base64 line) reads back to the same key.
#include "fuzzcheck.h"
#include "services/minisignpublickey.h"

using namespace lumarquill;
using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<MinisignPublicKey> key = MinisignPublicKey::parse(text, &error);
    check(key.has_value() == error.isEmpty(), "a key was refused without a reason, or accepted with one");
    if (!key)
        return 0;
    check(key->keyId().size() == MinisignPublicKey::keyIdSize && key->key().size() == MinisignPublicKey::keySize, "wrong sizes");
    const QString idText = key->keyIdText();
    check(!idText.isEmpty() && idText.size() <= 16 && (idText == QStringLiteral("0") || !idText.startsWith(u'0')), "bad key id text");

    const QByteArray line = QByteArray(QByteArrayLiteral("Ed") + key->keyId() + key->key()).toBase64();
    const QString canonical = QStringLiteral("untrusted comment: minisign public key ") + idText + u'\n' + QString::fromLatin1(line) + u'\n';
    const std::optional<MinisignPublicKey> again = MinisignPublicKey::parse(canonical);
    check(again && again->keyId() == key->keyId() && again->key() == key->key(), "the canonical form does not read back");
    return 0;
}
