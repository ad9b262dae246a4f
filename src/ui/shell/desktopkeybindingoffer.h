#pragma once

#include "platform/desktopkeybinding.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace lumarquill
{
// The settings row's offer to have the desktop itself run `lumarquill --picker` on the shortcut (GNOME's custom
// keyboard shortcuts, where no global shortcut reaches an application on Wayland): whether it is offered,
// whether ours is there with the combination in force, and what the row says about it.
class DesktopKeybindingOffer : public QObject
{
    Q_OBJECT

public:
    // keybinding: null where the desktop keeps no shortcuts of its own. command: what the desktop runs.
    DesktopKeybindingOffer(DesktopKeybinding *keybinding, QString command, std::function<bool()> isChinese, QObject *parent = nullptr);

    // Offered once the desktop's settings answered that they can be reached.
    [[nodiscard]] bool offered() const { return m_offered; }
    // Ours is there, running our command with the combination in force.
    [[nodiscard]] bool added() const { return m_added; }
    // A change is being written; the button waits.
    [[nodiscard]] bool busy() const { return m_busy; }
    // What the row says: the offer, that it is added, or why the last change was refused; in the current language.
    [[nodiscard]] QString status() const;
    [[nodiscard]] bool statusIsProblem() const { return m_problem != Problem::None; }

    // Asks the desktop whether ours is there with sequence.
    QCoro::Task<> refresh(QString sequence);
    // Adds ours with sequence, or rewrites it; an empty sequence takes it away. False when refused or failed
    // (status says why); nothing changed then.
    QCoro::Task<bool> apply(QString sequence);

Q_SIGNALS:
    void changed();

private:
    enum class Problem { None, InUse, Unexpressible, Failed };

    [[nodiscard]] bool chinese() const { return m_isChinese && m_isChinese(); }
    void setBusy(bool busy);

    DesktopKeybinding *m_keybinding;
    QString m_command;
    std::function<bool()> m_isChinese;
    bool m_offered = false;
    bool m_added = false;
    bool m_busy = false;
    Problem m_problem = Problem::None;
    QString m_problemCombination;
    QString m_problemDetail;
};
}
