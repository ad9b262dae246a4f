/*
 * Decides whether a signer is the pinned one: a pin that reduces to 40 hex digits is compared with
 * the certificate's thumbprint, and any other pin with its common name.
 */
#include "platform/codesignature.h"

#include <algorithm>

namespace lumarquill
{
namespace
{
// Thumbprints are shown as "AB CD ...", "ab:cd:..." or one run of digits, depending on the tool.
QString plainHex(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c == u' ' || c == u':')
            continue;
        digits.append(c.toLower());
    }
    return digits;
}

bool isThumbprint(const QString &digits)
{
    if (digits.size() != 40)
        return false;
    return std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}
}

bool signerIsPublisher(const CodeSigner &signer, const QString &pinnedPublisher)
{
    const QString pinned = pinnedPublisher.trimmed();
    // A blank pin matches nobody.
    if (pinned.isEmpty())
        return false;
    const QString pinnedDigits = plainHex(pinned);
    if (isThumbprint(pinnedDigits))
        return plainHex(signer.thumbprint) == pinnedDigits;
    // Without the first test nothing changes for a non-blank pin; it states that a nameless
    // certificate never matches.
    return !signer.commonName.isEmpty() && signer.commonName == pinned;
}
}
