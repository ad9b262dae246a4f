/*
 * Converts loosely typed variants into a small closed set of kinds and reads them back. Conversion
 * has three outcomes: a value, an empty value for null input, and nullopt for a type or number
 * that is refused. The accessors do not convert between kinds; asking for a kind that is not
 * stored gives an empty string, 0 or false, so check kind() where that would be ambiguous.
 */
#include "services/analyticsvalue.h"

#include <QByteArray>

#include <cmath>
#include <limits>

namespace lumarquill
{
std::optional<AnalyticsValue> AnalyticsValue::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return AnalyticsValue();
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return AnalyticsValue(value.toString());
    case QMetaType::Bool:
        return AnalyticsValue(value.toBool());
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return AnalyticsValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // Beyond 9223372036854775807 the cast to qint64 would wrap to a negative number.
        if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return AnalyticsValue(static_cast<qint64>(number));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        // Script numbers are doubles; only whole ones that fit a 64-bit integer are whole numbers.
        const double number = value.toDouble();
        // Casting a double outside the target range is undefined, so the bounds stay slightly
        // inside the qint64 limits of about 9.22e18. Thus 3.0 becomes 3, while 2.5, infinity and
        // 9.21e18 are refused.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -9.2e18 || number > 9.2e18)
            return std::nullopt;
        return AnalyticsValue(static_cast<qint64>(number));
    }
    default:
        return std::nullopt;
    }
}

QString AnalyticsValue::text() const
{
    const QString *text = std::get_if<QString>(&m_value);
    return text ? *text : QString();
}

qint64 AnalyticsValue::integer() const
{
    const qint64 *number = std::get_if<qint64>(&m_value);
    return number ? *number : 0;
}

bool AnalyticsValue::boolean() const
{
    const bool *flag = std::get_if<bool>(&m_value);
    return flag && *flag;
}

QString AnalyticsValue::toDebugString() const
{
    // kind() is a cast of the variant's index, so the enumerators must keep the order of the
    // variant's alternatives.
    switch (kind()) {
    case Kind::None:
        return QStringLiteral("<no value>");
    case Kind::Text:
        return u'"' + text() + u'"';
    case Kind::Integer:
        return QString::number(integer());
    case Kind::Boolean:
        return boolean() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

char *toString(const AnalyticsValue &value)
{
    return qstrdup(value.toDebugString().toUtf8().constData());
}
}
