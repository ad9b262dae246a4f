#include "model/carddate.h"

namespace lumarquill
{
QString formatCardDate(const QDateTime &stamp)
{
    const QDate date = stamp.date();
    const QTime time = stamp.time();
    // The year is a plain number (no padding); the rest two digits each.
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}
}
