#pragma once

#include <QStringView>

namespace lumarquill
{
// Whether latest names a newer release than current. Each text is cut at the first "+" and then at the first
// "-"; the first three dot-separated parts are compared as whole numbers (missing or non-numeric parts count as
// 0, a fourth part is ignored). Equal versions are not newer.
[[nodiscard]] bool isNewerVersion(QStringView latest, QStringView current);
}
