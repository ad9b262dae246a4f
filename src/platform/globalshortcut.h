#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

namespace lumarquill
{
// A key combination that reaches the application from anywhere on the desktop. Combinations are written in
// Qt's portable text form ("Ctrl+Alt+P"); an empty text means none.
class GlobalShortcut : public QObject
{
    Q_OBJECT

public:
    // Why the desktop cannot give the application a global shortcut.
    enum class Availability {
        Available,
        Checking, // the desktop has not answered yet; availabilityChanged() follows. A bind meanwhile is kept
                  // and takes effect if the answer is yes.
        NoPortal, // a Wayland session whose desktop portal lacks GlobalShortcuts
        UnsupportedDisplay, // neither X11 nor Wayland (for example the offscreen platform)
    };
    enum class Outcome {
        Bound, // the combination now reaches activated() (or none is bound, for an empty text)
        HeldElsewhere, // another program holds the combination; nothing changed
        Unsupported, // no global shortcut on this desktop, or a combination the desktop cannot express
    };

    using QObject::QObject;

    [[nodiscard]] virtual Availability availability() const = 0;
    // Replaces the current combination. On any outcome but Bound the previous combination stays in force.
    virtual Outcome bind(const QString &sequence) = 0;

    // A window as the desktop names it (an X11 window, a Windows HWND): where the focus goes back to after one
    // opening of the picker, and where a paste may go when it is another program's.
    struct FocusedWindow {
        quintptr id = 0; // none
        bool ours = false; // one of this application's windows

        [[nodiscard]] bool isOtherProgram() const { return id != 0 && !ours; }
    };
    // The window that has the keyboard focus now; none where the desktop does not say.
    [[nodiscard]] virtual FocusedWindow focusedWindow() const { return {}; }
    // The window that had the focus as the last activation's key press came in, before our window took it. Taken
    // once: each opening notes its own.
    [[nodiscard]] FocusedWindow takeFocusAtActivation() { return std::exchange(m_focusAtActivation, {}); }
    // Gives the focus to window, when the desktop has not given it to another program's window itself.
    virtual void restoreFocus(const FocusedWindow &window) { Q_UNUSED(window) }
    // Whether the keyboard focus is in window now (on it or inside it): not when it closed meanwhile and the
    // desktop gave the focus to a third window.
    [[nodiscard]] virtual bool hasFocus(const FocusedWindow &window) const
    {
        Q_UNUSED(window)
        return false;
    }

    // For measuring how fast the picker opens: once asked to, notes the moment the desktop's key press reached
    // the application, before anything else is done for it. Otherwise an activation costs one branch.
    using Clock = std::chrono::steady_clock;
    void noteActivationTimes() { m_notingTimes = true; }
    // The moment of the last activation not taken yet.
    [[nodiscard]] std::optional<Clock::time_point> takeActivationTime() { return std::exchange(m_activatedAt, std::nullopt); }

Q_SIGNALS:
    void activated();
    // The desktop took a binding back, answered whether it offers global shortcuts, or a portal answered later
    // than bind() returned.
    void availabilityChanged();

protected:
    // Called by implementations as the desktop's key press comes in.
    void markActivation()
    {
        if (m_notingTimes)
            m_activatedAt = Clock::now();
    }
    // Called by implementations as the key press comes in, while the other program still has the focus.
    void noteFocusAtActivation() { m_focusAtActivation = focusedWindow(); }

private:
    bool m_notingTimes = false;
    std::optional<Clock::time_point> m_activatedAt;
    FocusedWindow m_focusAtActivation;
};

// A desktop without global shortcuts: nothing is ever bound.
class NoGlobalShortcut : public GlobalShortcut
{
    Q_OBJECT

public:
    explicit NoGlobalShortcut(Availability why, QObject *parent = nullptr)
        : GlobalShortcut(parent)
        , m_why(why)
    {
    }
    [[nodiscard]] Availability availability() const override { return m_why; }
    Outcome bind(const QString &sequence) override { return sequence.isEmpty() ? Outcome::Bound : Outcome::Unsupported; }

private:
    Availability m_why;
};
}
