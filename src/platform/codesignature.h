#pragma once

#include <QString>

#include <optional>

namespace lumarquill
{
#ifdef Q_OS_WIN
// The operating system's code-signing trust check (WinVerifyTrust, Authenticode) for a downloaded program.
// Nothing when the file carries a valid signature that chains to a trusted root; otherwise why not.
// Blocking: call it away from the UI thread.
[[nodiscard]] std::optional<QString> verifyCodeSignature(const QString &path);
#endif
}
