#include "accessibleinterfaces.h"
#include "approot.h"
#include "buildconfig.h"
#include "commandline.h"
#include "quitsignals.h"
#include "rendererchoice.h"
#include "scriptcompilation.h"

#include "model/timestamp.h"
#include "platform/allocator.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/processend.h"
#include "platform/singleinstance.h"
#include "services/analyticsservice.h"
#include "services/logservice.h"
#include "store/formats/libraryformats.h"
#include "store/promptfile.h"

#include <QCoreApplication>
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
lumarquill::SingleInstance::Request requestOf(const lumarquill::commandline::Parsed &command)
{
    using lumarquill::SingleInstance;
    if (command.picker)
        return SingleInstance::Request::OpenPicker;
    if (!command.importFile.isEmpty())
        return SingleInstance::Request::ImportFile;
    return SingleInstance::Request::Activate;
}

// lumarquill --export FILE: the running instance writes the library it holds; without one the prompt file is
// read and written here, with no window, so it works without a display too.
int runExport(int argc, char *argv[], const QString &file)
{
    using namespace lumarquill;
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromUtf8(build::companyName));
    QCoreApplication::setApplicationName(QString::fromUtf8(build::productName));
    Platform::instance().registerSystemFacilities();
    const std::optional<QString> support = Platform::instance().knownFolders().applicationSupport();
    if (!support) {
        console::line(QStringLiteral("Nothing exported: this system has no application-data folder"));
        return 1;
    }
    {
        SingleInstance instance(*support + QStringLiteral("/lumarquill"));
        instance.setRequestedFile(file);
        switch (instance.claim(SingleInstance::Request::ExportFile)) {
        case SingleInstance::Outcome::HandedOver:
            console::line(QStringLiteral("Exported: %1").arg(instance.answerText()));
            return 0;
        case SingleInstance::Outcome::NoAnswer:
            console::line(QStringLiteral("Lumarquill is already running: %1").arg(instance.errorString()));
            return 1;
        case SingleInstance::Outcome::Refused:
            console::line(QStringLiteral("Nothing exported: %1").arg(instance.errorString()));
            return 1;
        case SingleInstance::Outcome::Unguarded:
        case SingleInstance::Outcome::Primary:
            break;
        }
        // Let go before the file is read: held, it would take the requests of a Lumarquill started meanwhile,
        // which this launch never answers. The prompt file is written whole or not at all, so it reads alike.
    }
    const QString promptFile = *support + QStringLiteral("/lumarquill/prompts.json");
    const promptfile::ReadResult read = promptfile::read(promptFile, Timestamp::now());
    if (read.status == promptfile::ReadResult::Status::Failed) {
        // Never a part of a library passed off as the whole of it.
        console::line(QStringLiteral("Nothing exported: %1 cannot be read: %2").arg(promptFile, read.error));
        return 1;
    }
    const LibraryFileWrite written = writeLibraryFile(file, read.prompts);
    if (!written.ok) {
        console::line(QStringLiteral("Nothing exported: cannot write %1: %2").arg(file, written.error));
        return 1;
    }
    console::line(QStringLiteral("Exported: %1 prompts written to %2").arg(read.prompts.size()).arg(file));
    return 0;
}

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
    if (!command.exportFile.isEmpty())
        return runExport(argc, argv, command.exportFile);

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
        instance->setRequestedFile(command.importFile);
        switch (instance->claim(requestOf(command))) {
        case SingleInstance::Outcome::HandedOver:
            return 0;
        case SingleInstance::Outcome::NoAnswer:
            console::line(QStringLiteral("Lumarquill is already running: %1").arg(instance->errorString()));
            return 1;
        case SingleInstance::Outcome::Refused:
            console::line(
                (command.picker ? QStringLiteral("The quick picker did not open: %1") : QStringLiteral("The file was not opened: %1"))
                    .arg(instance->errorString()));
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
        instance->setImportHandler(
            [&root](const QString &file, SingleInstance::PickerAnswer answer) { root.openImportFor(file, std::move(answer)); });
        instance->setExportHandler(
            [&root](const QString &file, SingleInstance::ExportAnswer answer) { root.exportFor(file, std::move(answer)); });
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
    if (!command.importFile.isEmpty())
        root.openImportFor(command.importFile, [](const QString &failure) {
            if (!failure.isEmpty())
                console::line(QStringLiteral("The file was not opened: %1").arg(failure));
        });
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
