#pragma once

#include "platform/globalshortcut.h"

#include <QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace lumarquill
{
class DesktopKeybinding;
class DesktopKeybindingOffer;
class SettingsStore;

// The desktop side of the application as the settings page and the window see it: the quick picker's global
// shortcut and whether closing the window keeps the application running in the tray. Both live in the settings
// store; the shortcut is bound at start and whenever it is changed.
class ShellSettings : public QObject
{
    Q_OBJECT

    // The combination in Qt's portable form ("Ctrl+Alt+P"); empty when none is set.
    Q_PROPERTY(QString shortcut READ shortcut NOTIFY changed)
    // Why the shortcut does not work: another program holds it, or the desktop offers no global shortcuts.
    // Empty while it works, and while the desktop has not yet said whether it offers global shortcuts. In the
    // current language (bind together with Strings.language).
    Q_PROPERTY(QString shortcutProblem READ shortcutProblem NOTIFY changed)
    // False until the desktop has answered that it offers global shortcuts.
    Q_PROPERTY(bool shortcutsAvailable READ shortcutsAvailable NOTIFY changed)
    // A combination can be chosen: the desktop offers global shortcuts, or GNOME can keep it in its own.
    Q_PROPERTY(bool shortcutEditable READ shortcutEditable NOTIFY changed)
    // GNOME's own keyboard shortcuts: offered on GNOME once its settings answered; added while ours runs
    // `lumarquill --picker` on the combination in force; busy while being written. The status line says which,
    // or why the last change was refused (statusIsProblem), in the current language.
    Q_PROPERTY(bool gnomeOffered READ gnomeOffered NOTIFY changed)
    Q_PROPERTY(bool gnomeAdded READ gnomeAdded NOTIFY changed)
    Q_PROPERTY(bool gnomeBusy READ gnomeBusy NOTIFY changed)
    Q_PROPERTY(QString gnomeStatus READ gnomeStatus NOTIFY changed)
    Q_PROPERTY(bool gnomeStatusIsProblem READ gnomeStatusIsProblem NOTIFY changed)
    Q_PROPERTY(bool keepInTray READ keepInTray WRITE setKeepInTray NOTIFY changed)
    // Whether the desktop can show a tray icon at all; the icon is made only then. False until the desktop has
    // answered (the window does not wait for it).
    Q_PROPERTY(bool trayHostPresent READ trayHostPresent NOTIFY changed)
    // Told by the tray icon: whether the desktop shows it.
    Q_PROPERTY(bool trayAvailable READ trayAvailable WRITE setTrayAvailable NOTIFY changed)
    // Closing the window hides it only when the person asked for it and the tray icon can bring it back.
    Q_PROPERTY(bool hidesOnClose READ hidesOnClose NOTIFY changed)

public:
    static constexpr auto shortcutKey = "picker.shortcut";
    static constexpr auto keepInTrayKey = "window.keepInTray";
    static constexpr auto defaultShortcut = "Ctrl+Alt+P";

    struct Dependencies {
        GlobalShortcut *shortcut = nullptr;
        SettingsStore *settings = nullptr; // the platform's store when null
        std::function<bool()> isChinese;
        DesktopKeybinding *keybinding = nullptr; // GNOME's own shortcuts; null elsewhere
        QString pickerCommand = {}; // what the desktop's own shortcut runs
    };

    explicit ShellSettings(Dependencies dependencies, QObject *parent = nullptr);
    ~ShellSettings() override;

    // Reads both settings and binds the saved shortcut (the default when none was ever chosen).
    void start();

    [[nodiscard]] QString shortcut() const { return m_shortcut; }
    [[nodiscard]] QString shortcutProblem() const;
    [[nodiscard]] bool shortcutsAvailable() const;
    [[nodiscard]] bool shortcutEditable() const { return shortcutsAvailable() || gnomeOffered(); }
    [[nodiscard]] bool gnomeOffered() const;
    [[nodiscard]] bool gnomeAdded() const;
    [[nodiscard]] bool gnomeBusy() const;
    [[nodiscard]] QString gnomeStatus() const;
    [[nodiscard]] bool gnomeStatusIsProblem() const;
    [[nodiscard]] bool keepInTray() const { return m_keepInTray; }
    void setKeepInTray(bool keep);
    [[nodiscard]] bool trayHostPresent() const { return m_trayHostPresent; }
    // The desktop's answer to whether it shows tray icons.
    void setTrayHostPresent(bool present);
    [[nodiscard]] bool trayAvailable() const { return m_trayAvailable; }
    void setTrayAvailable(bool available);
    [[nodiscard]] bool hidesOnClose() const { return m_keepInTray && m_trayAvailable; }

    // The combination a key press in the shortcut field stands for, or empty when it cannot be a global
    // shortcut: a lone modifier, or a key without Ctrl, Alt or Meta (which would take the key from typing);
    // function keys may stand alone.
    Q_INVOKABLE QString sequenceFor(int key, int modifiers) const;
    // Binds and saves a new combination (empty: none). A combination another program holds, or one that may not
    // be global (a common key of other programs, or too easily pressed: see shortcutrules.h), is reported in
    // shortcutProblem and the previous one is kept; false then.
    // While GNOME keeps ours, the change goes there (rewritten, or taken away for none) and holds once GNOME
    // took it; a combination GNOME uses for something else is refused there.
    Q_INVOKABLE bool setShortcut(const QString &sequence);
    // Adds the combination in force to GNOME's keyboard shortcuts; from then on GNOME, not this application,
    // listens for it.
    Q_INVOKABLE void addToGnome();
    // Ends the application the normal way (the window's root torn down, a pending save written), also while the
    // window is kept in the tray: unlike QCoreApplication::quit(), no window can refuse it.
    Q_INVOKABLE void quitApplication();
    // The window was closed for good (not hidden to the tray): the application ends with it, once the close is
    // through. Qt alone would not always end it: a window of ours that was shown once (the quick picker) can keep
    // it running with nothing on screen, holding the lock and the global shortcut. Only where closing the last
    // window ends the application at all (a test that keeps running leaves that off).
    Q_INVOKABLE void endWithWindow();

Q_SIGNALS:
    void changed();
    // The global shortcut was pressed.
    void pickerRequested();

private:
    enum class Problem { None, HeldElsewhere, Unsupported, CommonKey, TooSimple };

    void onAvailabilityChanged();
    void dropShortcutIfUnusable();
    QCoro::Task<> refreshGnome();
    QCoro::Task<> addToGnomeFlow(QString sequence);
    QCoro::Task<> changeInGnome(QString sequence);
    // GNOME listens for the combination: ours lets go of it, and the row shows it as in force.
    void handOverToGnome(const QString &sequence);
    [[nodiscard]] static Problem problemOf(GlobalShortcut::Outcome outcome);
    // Why the combination may not be global at all (Problem::None when it may).
    [[nodiscard]] static Problem refusalOf(const QString &sequence);
    [[nodiscard]] SettingsStore &settings() const;
    [[nodiscard]] bool chinese() const { return m_dependencies.isChinese && m_dependencies.isChinese(); }

    Dependencies m_dependencies;
    DesktopKeybindingOffer *m_gnome = nullptr;
    bool m_gnomeAnswered = false;
    QString m_shortcut;
    Problem m_problem = Problem::None;
    QString m_refused;
    bool m_keepInTray = false;
    bool m_trayAvailable = false;
    bool m_trayHostPresent = false;
};
}
