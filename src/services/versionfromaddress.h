#pragma once

#include <QString>

#include <optional>

namespace lumarquill
{
// The release version named in an installer address: the first "1.4.2" in its file name (the last path segment,
// as the download names the file) that follows a "." or "-" and an optional "v" ("…/Lumarquill-win-v1.0.0.exe"
// gives 1.0.0). The separator is required, so "_v1.0.0" names none.
[[nodiscard]] std::optional<QString> versionFromAddress(const QString &address);
}
