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

    // Notes the window that has the keyboard focus now, so focus can go back to it after the picker hides.
    virtual void rememberFocus() { }
    // Gives the focus back to the window noted by rememberFocus(), when the desktop has not done so itself.
    virtual void restoreFocus() { }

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

private:
    bool m_notingTimes = false;
    std::optional<Clock::time_point> m_activatedAt;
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
