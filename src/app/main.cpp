#include "approot.h"
#include "quitsignals.h"

#include "platform/platform.h"
#include "services/analyticsservice.h"
#include "services/logservice.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QScopeGuard>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

int main(int argc, char *argv[])
{
    using namespace lumarquill;

    // Console lines must reach a pipe or file at once, even if the process is stopped right after.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    installTerminationHandlers();

    // The GUI binding comes first so platform services are usable before the window shows.
    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Lumarquill"));
    QGuiApplication::setApplicationName(QStringLiteral("Lumarquill"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Lumarquill"));
    Platform::instance().registerSystemFacilities();
    quitOnTerminationSignals(application);

    LogService &log = LogService::instance();
    log.init();
    log.info(QStringLiteral("Application started"));
    // Set-up and identification are only queued, so this returns without waiting on the network.
    QCoro::waitFor(AnalyticsService::instance().init());
    // Declared before the root, so it runs after the root's teardown and still delivers the events of it.
    const auto deliverAnalytics = qScopeGuard([] { AnalyticsService::instance().shutdown(); });

    QQuickStyle::setStyle(QStringLiteral("Material"));
    AppRoot root;
    if (!root.show())
        return 1;
    if (terminationRequested())
        return 0;
    return QGuiApplication::exec();
}
