#pragma once

#include "services/minisignpublickey.h"
#include "services/minisignsignature.h"

#include <QString>

#include <optional>

namespace lumarquill
{
// Checks a file against a minisign signature with libsodium, as minisign -V does: the signer's key id must
// be the trusted key's, the signature must verify over the file (or its BLAKE2b-512 hash for "ED"), and the
// global signature must verify over the signature and the trusted comment.
//
// The legacy form ("Ed") signs the file itself, which must then be read into memory whole; it is accepted only for
// files of at most largestLegacy bytes, so a large installer must carry a prehashed ("ED") signature.
class MinisignVerifier
{
public:
    static constexpr qint64 largestLegacyFile = 8 * 1024 * 1024;

    // Nothing when the file is genuine; otherwise the reason it is not.
    [[nodiscard]] static std::optional<QString> verifyFile(const QString &path, const MinisignSignature &signature,
                                                           const MinisignPublicKey &key, qint64 largestLegacy = largestLegacyFile);
};
}
