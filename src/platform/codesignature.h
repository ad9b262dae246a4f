#pragma once

#include <QString>

#include <optional>

namespace lumarquill
{
// Who signed a program with Authenticode: the signing certificate's subject common name and its SHA-1
// thumbprint (40 hex digits).
struct CodeSigner {
    QString commonName;
    QString thumbprint;
};

// Whether the signer is the pinned publisher: the pinned text is either the certificate's subject common name
// (compared exactly) or its thumbprint (hex digits, compared without regard to case, spaces or colons).
[[nodiscard]] bool signerIsPublisher(const CodeSigner &signer, const QString &pinnedPublisher);

#ifdef Q_OS_WIN
// The operating system's code-signing trust check (WinVerifyTrust, Authenticode) for a downloaded program, bound
// to one publisher: nothing when the file carries a valid signature that chains to a trusted root and was made
// by pinnedPublisher; otherwise why not. Blocking: call it away from the UI thread.
[[nodiscard]] std::optional<QString> verifyCodeSignature(const QString &path, const QString &pinnedPublisher);
#endif
}
