#include "analyticsbridge.h"

#include "services/analyticsservice.h"

#include <QJSValueIterator>
#include <QVariantList>

namespace lumarquill
{
AnalyticsBridge::AnalyticsBridge(QObject *parent) : AnalyticsBridge(AnalyticsService::instance(), parent)
{ }

AnalyticsBridge::AnalyticsBridge(AnalyticsService &service, QObject *parent) : QObject(parent), m_service(service)
{ }

void AnalyticsBridge::capture(const QString &eventName, const QJSValue &properties)
{
    if (properties.isUndefined() || properties.isNull()) {
        m_service.captureVariant(eventName);
        return;
    }
    if (!properties.isObject() || properties.isArray()) {
        // Handed on as it is, so the service reports it like any other unreadable property map.
        m_service.captureVariant(eventName, properties.toVariant());
        return;
    }
    // A QVariantMap would sort the keys; [key, value] pairs keep the script's order.
    QVariantList pairs;
    QJSValueIterator it(properties);
    while (it.hasNext()) {
        it.next();
        const QJSValue value = it.value();
        pairs.append(QVariant(QVariantList { it.name(), value.isUndefined() ? QVariant() : value.toVariant() }));
    }
    m_service.captureVariant(eventName, QVariant(pairs));
}

void AnalyticsBridge::screen(const QString &screenName)
{
    m_service.screen(screenName);
}
}
