#pragma once

#include <QString>
#include <QUrl>

namespace lumarquill
{
// The name the downloaded installer is saved under: the last path segment of its address, reduced to a plain
// file name that cannot leave the folder it is joined to (no separators, drive colons or control characters,
// never "." or ".."). An address without a usable name gets fallbackName.
[[nodiscard]] QString installerFileName(const QUrl &address);

inline constexpr char16_t installerFallbackName[] = u"Lumarquill-update";
}
