/*
 * Keeps the open routes in the order they were pushed and passes each change on to the observers,
 * which write it to the log or report it as a screen view.
 */
#include "navigator.h"

#include "services/analyticsservice.h"
#include "services/logservice.h"

namespace lumarquill
{
Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
}

void Navigator::addObserver(RouteObserver *observer)
{
    m_observers.push_back(observer);
}

void Navigator::push(const QString &routeName)
{
    m_routes.append(routeName);
    for (RouteObserver *observer : m_observers)
        observer->didPush(routeName);
    emit routesChanged();
}

void Navigator::pop(const QString &routeName)
{
    // Searching from the end takes the newest of duplicates: with A, B, A, popping A leaves A, B.
    // An unknown name changes nothing and notifies nobody.
    const qsizetype index = m_routes.lastIndexOf(routeName);
    if (index < 0)
        return;
    m_routes.removeAt(index);
    for (RouteObserver *observer : m_observers)
        observer->didPop(routeName);
    emit routesChanged();
}

void RouteLogObserver::didPush(const QString &routeName)
{
    LogService::instance().info(QStringLiteral("Navigated to ") + routeName);
}

void RouteLogObserver::didPop(const QString &routeName)
{
    LogService::instance().info(QStringLiteral("Popped from ") + routeName);
}

void ScreenEventObserver::didPush(const QString &routeName)
{
    AnalyticsService::instance().screen(routeName);
}
}
