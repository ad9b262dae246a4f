#pragma once

#include <QDateTime>
#include <QString>

namespace lumarquill
{
// The date line of a prompt card: year-MM-dd HH:mm in the time stamp's own zone (local, or UTC as read).
[[nodiscard]] QString formatCardDate(const QDateTime &stamp);
}
