#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumarquill
{
class AnalyticsService;

// The analytics service as QML sees it: Analytics.capture("next_page_clicked", {page: 2, total_pages: 5}).
// The properties keep the order in which the script object lists them.
class AnalyticsBridge : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Analytics)
    QML_SINGLETON

public:
    explicit AnalyticsBridge(QObject *parent = nullptr);
    // Tests hand in their own service.
    explicit AnalyticsBridge(AnalyticsService &service, QObject *parent = nullptr);

    // properties: a script object, or nothing (undefined/null) for an event without a property map.
    Q_INVOKABLE void capture(const QString &eventName, const QJSValue &properties = QJSValue());
    Q_INVOKABLE void screen(const QString &screenName);

private:
    AnalyticsService &m_service;
};
}
