#include "approot.h"
#include "focusvisibility.h"
#include "fontwarmup.h"
#include "framelanguage.h"
#include "guiclipboard.h"
#include "historynotices.h"
#include "libraryactions.h"
#include "libraryfiles.h"
#include "libraryhistory.h"
#include "navigator.h"
#include "pickercontroller.h"
#include "pickeropening.h"
#include "pickerpaste.h"
#include "qmldialogs.h"
#include "qmlshared.h"
#include "restpass.h"
#include "settingsactions.h"
#include "shellsettings.h"
#include "slicedincubation.h"
#include "startuptrace.h"
#include "windowmemory.h"
#include "windowupdatedialogs.h"

#include "l10n/applocalizations.h"
#include "l10n/localecontroller.h"
#include "l10n/texts.h"
#include "picker/templatevalues.h"
#include "picker/usagestore.h"
#include "platform/desktop/compositing.h"
#include "platform/desktop/desktoppaster.h"
#include "platform/desktop/desktopshortcut.h"
#include "platform/desktop/folderopener.h"
#include "platform/desktop/trayhost.h"
#include "platform/platform.h"
#include "services/updateservice.h"
#include "store/promptstore.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QWindow>

#include <memory>
#include <optional>
#include <utility>

namespace lumarquill
{
namespace
{
void registerSharedTypes()
{
    static const bool registered = [] {
        qmlshared::registerType<PromptStore>("PromptStore");
        qmlshared::registerType<LibraryActions>("Library");
        qmlshared::registerType<QmlDialogs>("Dialogs");
        qmlshared::registerType<Navigator>("Navigator");
        qmlshared::registerType<SettingsActions>("SettingsActions");
        qmlshared::registerType<LibraryHistory>("LibraryHistory");
        qmlshared::registerType<LibraryFiles>("LibraryFiles");
        qmlshared::registerType<ShellSettings>("ShellSettings");
        qmlshared::registerType<PickerController>("Picker");
        qmlshared::registerType<PickerPaste>("PickerPaste");
        qmlshared::registerType<picker::TemplateValues>("TemplateValues");
        return true;
    }();
    Q_UNUSED(registered);
}

QCoro::Task<> exportAndAnswer(LibraryFiles *files, QString path, std::function<void(bool ok, const QString &text)> answer)
{
    QCoro::Task<LibraryFiles::Exported> exporting = files->exportFile(path);
    const LibraryFiles::Exported exported = co_await exporting;
    answer(exported.ok, exported.text);
}
}

AppRoot::AppRoot()
    : AppRoot(Options{})
{
}

AppRoot::AppRoot(Options options)
    : m_systemClipboard(options.clipboard ? nullptr : std::make_unique<GuiClipboard>())
    , m_routeLog(std::make_unique<RouteLogObserver>())
    , m_screenEvents(std::make_unique<ScreenEventObserver>())
    , m_incubation(std::make_unique<SlicedIncubation>())
    , m_engine(std::make_unique<QQmlApplicationEngine>())
    // Created before the window loads: the saved choice is read from the event loop, and until then the frame
    // shows the system's language. A change of language only switches texts; the shared objects stay.
    , m_localeController(std::make_unique<LocaleController>())
    , m_frameLanguage(std::make_unique<FrameLanguage>(m_engine.get(), m_localeController.get()))
    , m_navigator(std::make_unique<Navigator>())
    , m_dialogs(std::make_unique<QmlDialogs>())
    , m_windowMemory(std::make_unique<WindowMemory>(Platform::instance().settings()))
    , m_updates(options.updates ? options.updates : &UpdateService::instance())
{
    Clipboard *clipboard = options.clipboard ? options.clipboard : m_systemClipboard.get();
    m_store = std::make_unique<PromptStore>(PromptStore::Dependencies{.folders = options.folders, .clipboard = clipboard});
    // The values typed into templates live beside the prompt file too, never in it.
    m_templateValues = std::make_unique<picker::TemplateValues>(picker::TemplateValues::pathBeside(m_store->promptFilePath()));
    m_library = std::make_unique<LibraryActions>(LibraryActions::Dependencies{
        .store = m_store.get(),
        .dialogs = m_dialogs.get(),
        .notices = m_dialogs.get(),
        .clipboard = clipboard,
        .isChinese = [this] { return m_frameLanguage->language() == QStringLiteral("zh"); },
        .values = m_templateValues.get(),
    });
    // The store has no screen of its own: its word about the prompt file reaches the person as a notice, in the
    // language of the moment.
    const auto chinese = [this] { return m_frameLanguage->language() == QStringLiteral("zh"); };
    // While the library is not on disk, the failure stays in sight (in the language of the moment): the notices
    // of later actions show over it for their 4 seconds, and it comes back after them, until saving works again.
    auto saveFailure = std::make_shared<std::optional<std::pair<QString, QString>>>();
    const auto showSaveFailure = [this, chinese, saveFailure] {
        m_dialogs->setStanding(*saveFailure ? Texts::saveFailedNotice((*saveFailure)->first, (*saveFailure)->second, chinese()) : QString());
    };
    QObject::connect(m_store.get(), &PromptStore::savingFailed, m_dialogs.get(),
                     [saveFailure, showSaveFailure](const QString &reason, const QString &path) {
                         *saveFailure = std::pair(reason, path);
                         showSaveFailure();
                     });
    QObject::connect(m_store.get(), &PromptStore::savingRecovered, m_dialogs.get(), [this, chinese, saveFailure, showSaveFailure] {
        saveFailure->reset();
        showSaveFailure();
        m_dialogs->show(Texts::get(TextId::LibrarySavedAgain, chinese()));
    });
    QObject::connect(m_frameLanguage.get(), &FrameLanguage::languageChanged, m_dialogs.get(), showSaveFailure);
    // Another program changed the prompt file while the window was open.
    QObject::connect(m_store.get(), &PromptStore::reloadedFromFile, m_dialogs.get(),
                     [this, chinese] { m_dialogs->show(Texts::get(TextId::ReloadedFromFile, chinese())); });
    QObject::connect(m_store.get(), &PromptStore::mergedWithFile, m_dialogs.get(),
                     [this, chinese](const QString &keptAs) { m_dialogs->show(Texts::mergedNotice(keptAs, chinese())); });
    QObject::connect(m_store.get(), &PromptStore::editReplacedChange, m_dialogs.get(),
                     [this, chinese](const QString &keptAs) { m_dialogs->show(Texts::editReplacedChangeNotice(keptAs, chinese())); });
    QObject::connect(m_store.get(), &PromptStore::unreadableFileReplaced, m_dialogs.get(),
                     [this, chinese](const QString &keptAs) { m_dialogs->show(Texts::unreadableReplacedNotice(keptAs, chinese())); });
    QObject::connect(m_store.get(), &PromptStore::removedFileRewritten, m_dialogs.get(),
                     [this, chinese] { m_dialogs->show(Texts::get(TextId::RemovedFileRewritten, chinese())); });
    connectHistoryNotices(*m_store, *m_dialogs, m_dialogs.get(), chinese);
    m_history = std::make_unique<LibraryHistory>(LibraryHistory::Dependencies {
        .store = m_store.get(),
        .dialogs = m_dialogs.get(),
        .notices = m_dialogs.get(),
        .isChinese = chinese,
        .openFolder = options.openFolder ? options.openFolder : openFolderInFileManager,
        .clipboard = clipboard,
        .showPage = [this] { m_dialogs->post(QStringLiteral("history"), {}); },
    });
    QObject::connect(m_frameLanguage.get(), &FrameLanguage::languageChanged, m_history.get(), [this] { m_history->languageChanged(); });
    m_files = std::make_unique<LibraryFiles>(LibraryFiles::Dependencies {
        .store = m_store.get(),
        .dialogs = m_dialogs.get(),
        .notices = m_dialogs.get(),
        .library = m_library.get(),
        .isChinese = chinese,
    });
    QObject::connect(m_frameLanguage.get(), &FrameLanguage::languageChanged, m_files.get(), [this] { m_files->languageChanged(); });
    m_updateDialogs = std::make_unique<WindowUpdateDialogs>(
        m_dialogs.get(), m_navigator.get(), [this] { return AppLocalizations::forLanguage(m_frameLanguage->language()); });
    m_settingsActions = std::make_unique<SettingsActions>(SettingsActions::Dependencies{
        .localeController = m_localeController.get(),
        .updates = m_updates,
        .dialogContext = m_updateDialogs.get(),
    });
    if (!options.shortcut) {
        m_desktopShortcut = makeDesktopGlobalShortcut();
        if (!options.keybinding)
            m_desktopKeybinding = makeDesktopKeybinding();
    }
    m_shortcut = options.shortcut ? options.shortcut : m_desktopShortcut.get();
    m_shellSettings = std::make_unique<ShellSettings>(ShellSettings::Dependencies{
        .shortcut = m_shortcut,
        .settings = nullptr,
        .isChinese = chinese,
        .keybinding = options.keybinding ? options.keybinding : m_desktopKeybinding.get(),
        .pickerCommand = pickerCommand(),
    });
    // The tray icon is made once the desktop says it can show one; the window does not wait for the answer.
    askDesktopTrayHost(m_shellSettings.get(), [settings = m_shellSettings.get()](bool present) { settings->setTrayHostPresent(present); });
    // The picker's memory of use lives beside the prompt file; the picker's search tells it which prompts the
    // library still has, whenever the library itself changes.
    m_usage = std::make_unique<picker::UsageStore>(picker::UsageStore::pathBeside(m_store->promptFilePath()));
    // Titles are collated for the language shown, and "Most used" ranks by the picker's copies.
    const auto sortContext = [this, chinese] {
        sortorder::Context context { .chinese = chinese(), .useCounts = {} };
        for (auto it = m_usage->entries().cbegin(); it != m_usage->entries().cend(); ++it)
            context.useCounts.insert(it.key(), it.value().count);
        m_store->setSortContext(std::move(context));
    };
    sortContext();
    QObject::connect(m_usage.get(), &picker::UsageStore::changed, m_store.get(), sortContext);
    QObject::connect(m_frameLanguage.get(), &FrameLanguage::languageChanged, m_store.get(), sortContext);
    if (!options.paster)
        m_desktopPaster = makeDesktopPaster();
    m_pickerPaste = std::make_unique<PickerPaste>(PickerPaste::Dependencies{
        .clipboard = clipboard,
        .paster = options.paster ? options.paster : m_desktopPaster.get(),
        .shortcut = m_shortcut,
        .settings = nullptr,
        .isChinese = chinese,
        .takeLimit = options.pasteTakeLimit.value_or(PickerPaste::takeLimit),
    });
    m_picker = std::make_unique<PickerController>(PickerController::Dependencies{
        .store = m_store.get(),
        .usage = m_usage.get(),
        .values = m_templateValues.get(),
        .clipboard = clipboard,
        .shortcut = m_shortcut,
        .paste = m_pickerPaste.get(),
        .isChinese = chinese,
        .now = {},
        .composited = options.composited ? options.composited : std::function<bool()>(&desktopComposites),
    });
    QObject::connect(m_shellSettings.get(), &ShellSettings::pickerRequested, m_picker.get(),
                     [this] { m_picker->open(QString::fromLatin1(PickerController::fromShortcut)); });
    // The route logger first, then the screen reporter: both hear every route in this order.
    m_navigator->addObserver(m_routeLog.get());
    m_navigator->addObserver(m_screenEvents.get());

    registerSharedTypes();
    // Watches the input from the start, so the focus ring knows whether the keyboard was used before any control
    // asks.
    FocusVisibility::instance();
    qmlshared::provide(m_engine.get(), "PromptStore", m_store.get());
    qmlshared::provide(m_engine.get(), "Library", m_library.get());
    qmlshared::provide(m_engine.get(), "Dialogs", m_dialogs.get());
    qmlshared::provide(m_engine.get(), "Navigator", m_navigator.get());
    qmlshared::provide(m_engine.get(), "SettingsActions", m_settingsActions.get());
    qmlshared::provide(m_engine.get(), "LibraryHistory", m_history.get());
    qmlshared::provide(m_engine.get(), "LibraryFiles", m_files.get());
    qmlshared::provide(m_engine.get(), "ShellSettings", m_shellSettings.get());
    qmlshared::provide(m_engine.get(), "Picker", m_picker.get());
    qmlshared::provide(m_engine.get(), "PickerPaste", m_pickerPaste.get());
    qmlshared::provide(m_engine.get(), "TemplateValues", m_templateValues.get());
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Before the window is made, which would otherwise bring its own.
    m_engine->setIncubationController(m_incubation.get());

    // The window's dialog place is held before the first check starts, so that check can never find a newer
    // version with no place to ask in (which would install without asking). Its question waits for the
    // version read, which comes from the event loop, by which time the window is built.
    m_updates->setDialogContext(m_updateDialogs.get());
    m_updates->start();
}

AppRoot::~AppRoot()
{
    // Stops the periodic checks; a download already under way runs to its end.
    m_updates->dispose();
    // Where the window stood is kept for the next start, however the program ends.
    m_windowMemory->save();
    // The window goes first, so nothing on screen outlives the objects it shows.
    m_engine.reset();
}

bool AppRoot::show(Start start)
{
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Lumarquill/Main.qml")));
    auto *window = qobject_cast<QWindow *>(m_engine->rootObjects().value(0));
    if (!window)
        return false;
    // The window declares itself hidden so it appears once, already in its place.
    if (start == Start::Window) {
        m_windowMemory->restoreAndShow(window);
        m_navigator->push(QStringLiteral("/"));
    } else {
        m_windowMemory->place(window);
        enterHomeWhenShown(window);
    }
    m_shellSettings->start();
    // Handed over at every build of the root; the settings page may hand over its own later.
    m_updateDialogs->setWindow(window);
    m_updates->setDialogContext(m_updateDialogs.get());
    auto *pickerWindow = window->findChild<QQuickWindow *>(QStringLiteral("pickerWindow"));
    m_pickerWindow = pickerWindow;
    m_picker->setWindow(pickerWindow);
    if (pickerWindow) {
        // Presented on the render thread; the picker hears of it on its own.
        QObject::connect(pickerWindow, &QQuickWindow::frameSwapped, m_picker.get(), &PickerController::framePresented,
                         Qt::QueuedConnection);
    }
    traceStartup(qobject_cast<QQuickWindow *>(window), m_store.get());
    tracePickerOpenings(pickerWindow, m_picker.get(), m_shortcut);
    // The library fills in when the file has been read; the first frame does not wait for it.
    m_store->load();
    m_usage->load();
    m_templateValues->load();
    // While the file is read, and before the first frame: once the window shows, it must not stop for them.
    warmUpFonts();
    releaseMemoryOnceRested(m_store.get());
    return true;
}

void AppRoot::enterHomeWhenShown(QWindow *window)
{
    // A start for the picker alone reaches the home screen only when the library window first shows.
    auto shown = std::make_shared<QMetaObject::Connection>();
    *shown = QObject::connect(window, &QWindow::visibleChanged, m_navigator.get(), [this, shown](bool visible) {
        if (!visible)
            return;
        QObject::disconnect(*shown);
        m_navigator->push(QStringLiteral("/"));
    });
}

void AppRoot::openPickerFor(std::function<void(const QString &failure)> answer)
{
    openPickerAndAnswer(*m_picker, m_pickerWindow, std::move(answer));
}

void AppRoot::openImportFor(const QString &file, std::function<void(const QString &failure)> answer)
{
    bringToFront();
    if (!m_engine->rootObjects().value(0)) {
        answer(QStringLiteral("the window could not be made"));
        return;
    }
    m_files->previewPath(file);
    answer({});
}

void AppRoot::exportFor(const QString &file, std::function<void(bool ok, const QString &text)> answer)
{
    // The library is written as the file holds it once loaded: an export during the load would write a part.
    auto run = [this, file, answer = std::move(answer)] { exportAndAnswer(m_files.get(), file, answer); };
    if (m_store->isLoaded()) {
        run();
        return;
    }
    auto loaded = std::make_shared<QMetaObject::Connection>();
    *loaded = QObject::connect(m_store.get(), &PromptStore::changed, m_files.get(), [this, loaded, run]() mutable {
        if (!m_store->isLoaded())
            return;
        QObject::disconnect(*loaded);
        run();
    });
}

void AppRoot::bringToFront()
{
    auto *window = qobject_cast<QWindow *>(m_engine->rootObjects().value(0));
    if (!window)
        return;
    // Only the minimised mark goes: a maximised window comes back maximised.
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}
}
