#pragma once

#include "platform/globalshortcut.h"

#include <QSet>
#include <QStringList>

// A desktop's global shortcut in memory: combinations listed in heldElsewhere are refused as another program's,
// every bind is recorded, press() plays the combination's arrival, and focus is the desktop's keyboard focus,
// which restoreFocus() moves.
class FakeGlobalShortcut : public lumarquill::GlobalShortcut
{
public:
    Availability availability() const override { return why; }
    Outcome bind(const QString &sequence) override
    {
        binds << sequence;
        if (why == Availability::Checking) {
            pending = sequence;
            return Outcome::Bound;
        }
        if (why != Availability::Available)
            return sequence.isEmpty() ? Outcome::Bound : Outcome::Unsupported;
        if (heldElsewhere.contains(sequence))
            return Outcome::HeldElsewhere;
        bound = sequence;
        return Outcome::Bound;
    }
    FocusedWindow focusedWindow() const override { return focus; }
    // As the desktop's own: a window that closed takes no focus, and another program's window keeps it.
    void restoreFocus(const FocusedWindow &window) override
    {
        ++focusRestored;
        if (window.id != 0 && window.id != closed && !focus.isOtherProgram())
            focus = window;
    }
    bool hasFocus(const FocusedWindow &window) const override { return window.id != 0 && window.id == focus.id; }
    // As the desktop's key press comes in, the window with the focus is noted.
    void press()
    {
        noteFocusAtActivation();
        Q_EMIT activated();
    }
    // The desktop's late answer whether it offers global shortcuts: on yes, the combination kept meanwhile is bound.
    void answer(Availability availability)
    {
        why = availability;
        if (why == Availability::Available)
            bound = pending;
        Q_EMIT availabilityChanged();
    }

    Availability why = Availability::Available;
    QSet<QString> heldElsewhere;
    QString bound; // what the desktop would deliver now
    QString pending; // bound while Checking
    QStringList binds;
    // The window with the keyboard focus: another program's, unless a test puts it elsewhere.
    static constexpr FocusedWindow otherProgram { 0x51, false };
    FocusedWindow focus = otherProgram;
    quintptr closed = 0; // a window that is gone
    int focusRestored = 0;
};
