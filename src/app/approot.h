#pragma once

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQmlApplicationEngine;
class QQuickWindow;
class QWindow;

namespace lumarquill::picker
{
class TemplateValues;
class UsageStore;
}

namespace lumarquill
{
class Clipboard;
class DesktopKeybinding;
class FrameLanguage;
class GlobalShortcut;
class KnownFolders;
class LibraryActions;
class LibraryFiles;
class LibraryHistory;
class LocaleController;
class Navigator;
class PickerController;
class PickerPaste;
class PromptStore;
class QmlDialogs;
class RouteLogObserver;
class ScreenEventObserver;
class SettingsActions;
class ShellSettings;
class SlicedIncubation;
class UpdateService;
class WindowMemory;
class WindowPaster;
class WindowUpdateDialogs;

// The application root: owns the window's QML engine and the objects shared by every screen (the prompt store,
// the language choice, the navigator, the dialogs and the library's actions), and ties the life of the
// long-running services to the life of the window.
class AppRoot : public QObject
{
    Q_OBJECT

public:
    // What tests put in place of the system's facilities; empty members mean the system's own.
    struct Options {
        Clipboard *clipboard = nullptr;
        KnownFolders *folders = nullptr;
        UpdateService *updates = nullptr; // UpdateService::instance() when null
        GlobalShortcut *shortcut = nullptr; // the desktop's own when null
        WindowPaster *paster = nullptr; // the desktop's own when null
        // How long a paste waits for its window to take the prompt; the paste's own limit when empty.
        std::optional<std::chrono::milliseconds> pasteTakeLimit = {};
        DesktopKeybinding *keybinding = nullptr; // the desktop's own (GNOME's) when null and shortcut is null too
        std::function<bool()> composited = {}; // whether the desktop composites windows; the desktop's answer when empty
        // Opens a folder in the system's file manager (the library history's "Show in folder"); false when none
        // took it.
        std::function<QCoro::Task<bool>(QString folder)> openFolder = {};
    };

    // What shows first.
    enum class Start {
        Window, // the library window
        PickerOnly, // the quick picker alone; the library window stays closed until asked for
    };

    AppRoot();
    explicit AppRoot(Options options);
    ~AppRoot() override;

    // Builds the application frame, shows the home screen (or only the picker) and starts loading the library.
    // False when the window could not be created.
    bool show(Start start = Start::Window);
    // Shows the window in front of the others, restored if it was minimised (a later launch asked for it).
    void bringToFront();
    // Opens the quick picker for a command and answers once its window is on screen: an empty failure then,
    // otherwise why it did not open.
    void openPickerFor(std::function<void(const QString &failure)> answer);
    // Brings the window to the front with the import preview of the file (lumarquill --import); answers once
    // the preview is asked for: an empty failure, otherwise why it did not open.
    void openImportFor(const QString &file, std::function<void(const QString &failure)> answer);
    // Writes the library to the file (lumarquill --export) and answers: ok and what was written, or why not.
    void exportFor(const QString &file, std::function<void(bool ok, const QString &text)> answer);

    [[nodiscard]] QQmlApplicationEngine &engine() const { return *m_engine; }
    [[nodiscard]] LocaleController &localeController() const { return *m_localeController; }
    [[nodiscard]] PromptStore &store() const { return *m_store; }
    [[nodiscard]] Navigator &navigator() const { return *m_navigator; }
    [[nodiscard]] QmlDialogs &dialogs() const { return *m_dialogs; }
    [[nodiscard]] LibraryActions &library() const { return *m_library; }
    [[nodiscard]] LibraryFiles &files() const { return *m_files; }
    [[nodiscard]] SettingsActions &settingsActions() const { return *m_settingsActions; }
    [[nodiscard]] UpdateService &updates() const { return *m_updates; }
    [[nodiscard]] ShellSettings &shellSettings() const { return *m_shellSettings; }
    [[nodiscard]] PickerController &picker() const { return *m_picker; }
    [[nodiscard]] PickerPaste &pickerPaste() const { return *m_pickerPaste; }
    [[nodiscard]] picker::UsageStore &usage() const { return *m_usage; }
    [[nodiscard]] picker::TemplateValues &templateValues() const { return *m_templateValues; }
    // Where the update service shows its dialogs in this window.
    [[nodiscard]] WindowUpdateDialogs &updateDialogs() const { return *m_updateDialogs; }

private:
    void enterHomeWhenShown(QWindow *window);

    std::unique_ptr<Clipboard> m_systemClipboard;
    std::unique_ptr<RouteLogObserver> m_routeLog;
    std::unique_ptr<ScreenEventObserver> m_screenEvents;
    std::unique_ptr<SlicedIncubation> m_incubation;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<LocaleController> m_localeController;
    std::unique_ptr<FrameLanguage> m_frameLanguage;
    std::unique_ptr<PromptStore> m_store;
    // Before the library's actions and the picker, which keep values in it.
    std::unique_ptr<picker::TemplateValues> m_templateValues;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<QmlDialogs> m_dialogs;
    std::unique_ptr<LibraryActions> m_library;
    std::unique_ptr<LibraryHistory> m_history;
    std::unique_ptr<LibraryFiles> m_files;
    std::unique_ptr<WindowUpdateDialogs> m_updateDialogs;
    std::unique_ptr<SettingsActions> m_settingsActions;
    std::unique_ptr<WindowMemory> m_windowMemory;
    std::unique_ptr<GlobalShortcut> m_desktopShortcut;
    std::unique_ptr<DesktopKeybinding> m_desktopKeybinding;
    std::unique_ptr<ShellSettings> m_shellSettings;
    std::unique_ptr<picker::UsageStore> m_usage;
    std::unique_ptr<WindowPaster> m_desktopPaster;
    std::unique_ptr<PickerPaste> m_pickerPaste;
    std::unique_ptr<PickerController> m_picker;
    QQuickWindow *m_pickerWindow = nullptr;
    UpdateService *m_updates;
    GlobalShortcut *m_shortcut = nullptr; // the one in force: the test's, or the desktop's own
};
}
