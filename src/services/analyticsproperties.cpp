/*
 * Keeps event properties in a flat list searched linearly by key, so insertion order survives and
 * a key occurs once. Initializer lists and loosely typed variants are both fed through set(),
 * which upholds that uniqueness; withoutEmptyValues() appends directly because it copies from a
 * list that already has it. Entries without a value stay in the map until that filter is applied.
 */
#include "services/analyticsproperties.h"

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace lumarquill
{
AnalyticsProperties::AnalyticsProperties(std::initializer_list<AnalyticsProperty> properties)
{
    // A repeated key keeps its first position and takes the last value: a=1, b=2, a=3 ends as a=3,
    // b=2.
    for (const AnalyticsProperty &property : properties)
        set(property.key, property.value);
}

std::optional<AnalyticsProperties> AnalyticsProperties::fromVariant(const QVariant &properties, QString *error)
{
    AnalyticsProperties result;
    // Conversion stops at the first refused value and the partial result is dropped. The error
    // pointer is written without a test, so callers must pass a valid one.
    auto add = [&](const QString &key, const QVariant &value) {
        const std::optional<AnalyticsValue> converted = AnalyticsValue::fromVariant(value);
        if (!converted) {
            *error = QStringLiteral("the property \"%1\" is not text, a whole number or a truth value").arg(key);
            return false;
        }
        result.set(key, *converted);
        return true;
    };

    if (properties.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = properties.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!add(it.key(), it.value()))
                return std::nullopt;
        }
        return result;
    }
    if (properties.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant &pair : properties.toList()) {
            const QVariantList parts = pair.toList();
            // The size test comes before parts[0] in the chain, so the index is only used on a
            // two-element list. The type test on the pair also refuses a QStringList, which
            // toList() would have converted.
            if (pair.metaType().id() != QMetaType::QVariantList || parts.size() != 2 || parts[0].metaType().id() != QMetaType::QString) {
                *error = QStringLiteral("the properties are not a list of [key, value] pairs");
                return std::nullopt;
            }
            if (!add(parts[0].toString(), parts[1]))
                return std::nullopt;
        }
        return result;
    }
    *error = QStringLiteral("the properties are neither a map nor a list of [key, value] pairs");
    return std::nullopt;
}

void AnalyticsProperties::set(const QString &key, const AnalyticsValue &value)
{
    const auto existing
        = std::find_if(m_properties.begin(), m_properties.end(), [&](const AnalyticsProperty &property) { return property.key == key; });
    if (existing != m_properties.end())
        existing->value = value;
    else
        m_properties.append({ key, value });
}

bool AnalyticsProperties::contains(const QString &key) const
{
    return std::any_of(m_properties.begin(), m_properties.end(), [&](const AnalyticsProperty &property) { return property.key == key; });
}

// A missing key and a key stored without a value give the same empty result; contains() tells them
// apart.
AnalyticsValue AnalyticsProperties::value(const QString &key) const
{
    for (const AnalyticsProperty &property : m_properties) {
        if (property.key == key)
            return property.value;
    }
    return {};
}

QStringList AnalyticsProperties::keys() const
{
    QStringList keys;
    keys.reserve(m_properties.size());
    for (const AnalyticsProperty &property : m_properties)
        keys.append(property.key);
    return keys;
}

AnalyticsProperties AnalyticsProperties::withoutEmptyValues() const
{
    AnalyticsProperties result;
    for (const AnalyticsProperty &property : m_properties) {
        if (property.value.hasValue())
            result.m_properties.append(property);
    }
    return result;
}

QString AnalyticsProperties::toDebugString() const
{
    QStringList parts;
    for (const AnalyticsProperty &property : m_properties)
        parts.append(u'"' + property.key + QStringLiteral("\": ") + property.value.toDebugString());
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

char *toString(const AnalyticsProperties &properties)
{
    // The caller owns the copy and must release it with delete[]; the temporary byte array is gone
    // after this statement.
    return qstrdup(properties.toDebugString().toUtf8().constData());
}
}
