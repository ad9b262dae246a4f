/*
 * Asks the desktop whether it already runs our command on the shortcut, writes or removes that
 * binding, and words the result for the settings row. refresh and apply are coroutines that may
 * still be waiting for the desktop when the object is destroyed, so both check a QPointer before
 * touching a member again. Their answers land in a few fields that status reads, and changed()
 * tells the row to read it anew.
 */
#include "desktopkeybindingoffer.h"
#include "shortcutrules.h"

#include "l10n/texts.h"

#include <QPointer>

namespace lumarquill
{
DesktopKeybindingOffer::DesktopKeybindingOffer(DesktopKeybinding *keybinding, QString command, std::function<bool()> isChinese, QObject *parent)
    : QObject(parent)
    , m_keybinding(keybinding)
    , m_command(std::move(command))
    , m_isChinese(std::move(isChinese))
{
}

QString DesktopKeybindingOffer::status() const
{
    if (!m_offered)
        return {};
    switch (m_problem) {
    case Problem::InUse:
        return Texts::gnomeShortcutInUse(m_problemCombination, m_problemDetail, chinese());
    case Problem::Unexpressible:
        return Texts::gnomeShortcutNotExpressible(m_problemCombination, chinese());
    case Problem::Failed:
        return Texts::gnomeShortcutFailed(m_problemDetail, chinese());
    case Problem::None:
        break;
    }
    return Texts::get(m_added ? TextId::GnomeShortcutAdded : TextId::GnomeShortcutOffered, chinese());
}

void DesktopKeybindingOffer::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

QCoro::Task<> DesktopKeybindingOffer::refresh(QString sequence)
{
    if (!m_keybinding)
        co_return;
    QPointer<DesktopKeybindingOffer> self(this);
    const DesktopKeybinding::State state = co_await m_keybinding->state(sequence, m_command);
    if (!self)
        co_return;
    m_offered = state.available;
    // A binding of ours that is present but does not match counts as not added, so the row goes on
    // offering it.
    m_added = state.present && state.matches;
    Q_EMIT changed();
}

QCoro::Task<bool> DesktopKeybindingOffer::apply(QString sequence)
{
    // A second call while a change is being written gets false and leaves the running change and
    // its status alone.
    if (!m_keybinding || m_busy)
        co_return false;
    QPointer<DesktopKeybindingOffer> self(this);
    setBusy(true);
    DesktopKeybinding::Answer answer;
    if (sequence.isEmpty())
        answer = co_await m_keybinding->remove();
    else
        answer = co_await m_keybinding->set(sequence, m_command);
    if (!self)
        co_return false;
    m_problem = Problem::None;
    switch (answer.result) {
    case DesktopKeybinding::Result::Done:
        m_added = !sequence.isEmpty();
        break;
    case DesktopKeybinding::Result::InUse:
        m_problem = Problem::InUse;
        break;
    case DesktopKeybinding::Result::Unexpressible:
        m_problem = Problem::Unexpressible;
        break;
    case DesktopKeybinding::Result::Failed:
        m_problem = Problem::Failed;
        break;
    }
    m_problemCombination = shortcutrules::readable(sequence);
    m_problemDetail = answer.detail;
    // Comes last: the changed() it sends must find the problem, its combination and its detail
    // already set.
    setBusy(false);
    co_return m_problem == Problem::None;
}
}
