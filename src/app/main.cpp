#include "accessibleinterfaces.h"
#include "approot.h"
#include "buildconfig.h"
#include "commandline.h"
#include "quitsignals.h"
#include "rendererchoice.h"
#include "scriptcompilation.h"

#include "platform/allocator.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/processend.h"
#include "platform/singleinstance.h"
#include "services/analyticsservice.h"
#include "services/logservice.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QScopeGuard>

#include <cstdio>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

namespace
{
int runApplication(int argc, char *argv[])
{
    using namespace lumarquill;

    // Before any thread exists, so every heap grows in large steps.
    allocator::tuneForLargeLibraries();
    scriptcompilation::compileOnlyHotFunctions();
    // Console lines must reach a pipe or file at once, even if the process is stopped right after. Windows' C
    // runtime has no line buffering (it takes _IOLBF with no buffer as an invalid argument), so there it writes
    // unbuffered.
#ifdef Q_OS_WIN
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
    installTerminationHandlers();

    // --version, --help and mistakes end here, before any window, lock, log or analytics exists.
    const commandline::Parsed command = commandline::parse(argc, argv);
    if (command.exitCode)
        return *command.exitCode;

    // The GUI binding comes first so platform services are usable before the window shows.
    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QString::fromUtf8(build::companyName));
    QGuiApplication::setApplicationName(QString::fromUtf8(build::productName));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Lumarquill"));
    // Ties the window to the installed desktop entry (the Wayland app id) and gives it the application's icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(build::appId));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/lumarquill/lumarquill.svg")));
    Platform::instance().registerSystemFacilities();
    quitOnTerminationSignals(application);
    accessibility::installInterfaces();

    // One writer per library: a later launch on the same folder hands over to the running instance before it
    // writes a log entry or sends an event, and leaves.
    std::unique_ptr<SingleInstance> instance;
    if (const std::optional<QString> support = Platform::instance().knownFolders().applicationSupport()) {
        instance = std::make_unique<SingleInstance>(*support + QStringLiteral("/lumarquill"));
        switch (instance->claim(command.picker ? SingleInstance::Request::OpenPicker : SingleInstance::Request::Activate)) {
        case SingleInstance::Outcome::HandedOver:
            return 0;
        case SingleInstance::Outcome::NoAnswer:
            console::line(QStringLiteral("Lumarquill is already running: %1").arg(instance->errorString()));
            return 1;
        case SingleInstance::Outcome::Refused:
            console::line(QStringLiteral("The quick picker did not open: %1").arg(instance->errorString()));
            return 1;
        case SingleInstance::Outcome::Unguarded:
            console::line(QStringLiteral("Starting without the single-instance lock: %1").arg(instance->errorString()));
            break;
        case SingleInstance::Outcome::Primary:
            if (!instance->errorString().isEmpty())
                console::line(QStringLiteral("Later launches cannot hand over: %1").arg(instance->errorString()));
            break;
        }
    }

    LogService &log = LogService::instance();
    log.init();
    log.info(QStringLiteral("Application started"));
    // Set-up and identification are only queued, so this returns without waiting on the network.
    QCoro::waitFor(AnalyticsService::instance().init());
    // Declared before the root, so it runs after the root's teardown and still delivers the events of it.
    const auto deliverAnalytics = qScopeGuard([] { AnalyticsService::instance().shutdown(); });

    QQuickStyle::setStyle(QStringLiteral("Material"));
    chooseRenderer();
    AppRoot root;
    if (!root.show(command.picker ? AppRoot::Start::PickerOnly : AppRoot::Start::Window))
        return 1;
    if (instance) {
        QObject::connect(instance.get(), &SingleInstance::activationRequested, &root, &AppRoot::bringToFront);
        instance->setPickerHandler([&root](SingleInstance::PickerAnswer answer) { root.openPickerFor(std::move(answer)); });
    }
    if (command.picker) {
        // Started for the picker alone: one that cannot open leaves nothing running out of sight.
        root.openPickerFor([](const QString &failure) {
            if (failure.isEmpty())
                return;
            console::line(QStringLiteral("The quick picker did not open: %1").arg(failure));
            QCoreApplication::exit(1);
        });
    }
    if (terminationRequested())
        return 0;
    return QGuiApplication::exec();
}
}

int main(int argc, char *argv[])
{
    const int exitCode = runApplication(argc, argv);
    // Everything is saved, closed and delivered by now.
    lumarquill::endProcess(exitCode);
}
