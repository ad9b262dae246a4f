// Arbitrary bytes as a downloaded ".minisig" file. Checks: parsing never crashes; an accepted signature has its
// fixed sizes, a trusted comment without line breaks, and written out again as four lines reads back the same
// (the trusted comment's line ends in CR LF, so a comment that itself ends in CR keeps it).
#include "fuzzcheck.h"
#include "services/minisignsignature.h"

using namespace lumarquill;
using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<MinisignSignature> signature = MinisignSignature::parse(text, &error);
    check(signature.has_value() == error.isEmpty(), "a signature was refused without a reason, or accepted with one");
    if (!signature)
        return 0;
    check(signature->keyId().size() == MinisignSignature::keyIdSize, "wrong key id size");
    check(signature->signature().size() == MinisignSignature::signatureSize, "wrong signature size");
    check(signature->globalSignature().size() == MinisignSignature::signatureSize, "wrong global signature size");
    check(!signature->trustedComment().contains('\n'), "the trusted comment spans lines");

    const QByteArray algorithm = signature->isPrehashed() ? QByteArrayLiteral("ED") : QByteArrayLiteral("Ed");
    const QByteArray written = QByteArrayLiteral("untrusted comment: signature\n")
        + QByteArray(algorithm + signature->keyId() + signature->signature()).toBase64() + '\n' + QByteArrayLiteral("trusted comment: ")
        + signature->trustedComment() + QByteArrayLiteral("\r\n") + signature->globalSignature().toBase64() + '\n';
    const std::optional<MinisignSignature> again = MinisignSignature::parse(written);
    check(again && again->isPrehashed() == signature->isPrehashed() && again->keyId() == signature->keyId()
              && again->signature() == signature->signature() && again->trustedComment() == signature->trustedComment()
              && again->globalSignature() == signature->globalSignature(),
          "the signature written out again does not read back the same");
    return 0;
}
