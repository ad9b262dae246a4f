#pragma once

#include "services/analyticsvalue.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

namespace lumarquill
{
struct AnalyticsProperty {
    QString key;
    AnalyticsValue value;

    friend bool operator==(const AnalyticsProperty &, const AnalyticsProperty &) = default;
};

// The property map of an analytics event. Keys keep the order in which they were given, so the exact
// properties of an event can be checked in order; setting an existing key replaces its value in place.
//
//     AnalyticsProperties{{u"page"_s, 2}, {u"total_pages"_s, 5}}
class AnalyticsProperties
{
public:
    AnalyticsProperties() = default;
    AnalyticsProperties(std::initializer_list<AnalyticsProperty> properties);

    // Accepts a list of [key, value] pairs (order kept) or a QVariantMap (its keys come sorted). Values go
    // through AnalyticsValue::fromVariant. Returns nothing and sets *error when the input cannot be read.
    [[nodiscard]] static std::optional<AnalyticsProperties> fromVariant(const QVariant &properties, QString *error);

    void set(const QString &key, const AnalyticsValue &value);
    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] AnalyticsValue value(const QString &key) const;
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] qsizetype size() const { return m_properties.size(); }
    [[nodiscard]] bool isEmpty() const { return m_properties.isEmpty(); }
    [[nodiscard]] const QList<AnalyticsProperty> &entries() const { return m_properties; }

    // The same map without the properties that have no value.
    [[nodiscard]] AnalyticsProperties withoutEmptyValues() const;

    // {"page": 2, "total_pages": 5}
    [[nodiscard]] QString toDebugString() const;

    auto begin() const { return m_properties.begin(); }
    auto end() const { return m_properties.end(); }

    friend bool operator==(const AnalyticsProperties &, const AnalyticsProperties &) = default;

private:
    QList<AnalyticsProperty> m_properties;
};

[[nodiscard]] char *toString(const AnalyticsProperties &properties);
}
