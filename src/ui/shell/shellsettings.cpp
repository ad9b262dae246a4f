/*
 * Decides who listens for the picker's shortcut, the application through GlobalShortcut or GNOME
 * through DesktopKeybindingOffer, and keeps the tray settings beside it. start loads the saved
 * values and binds the shortcut, then asks GNOME in the background; GNOME's answer and later
 * availability changes can still withdraw the combination or hand it over. m_shortcut holds the
 * combination in force or kept for GNOME, m_refused one that was turned down, and m_problem the
 * reason. The constructor loads nothing, so start has to run before the saved values count.
 */
#include "shellsettings.h"
#include "desktopkeybindingoffer.h"
#include "shortcutrules.h"

#include "l10n/texts.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>

namespace lumarquill
{
namespace
{
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

using shortcutrules::readable;
}

ShellSettings::ShellSettings(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    if (GlobalShortcut *shortcut = m_dependencies.shortcut) {
        connect(shortcut, &GlobalShortcut::activated, this, &ShellSettings::pickerRequested);
        connect(shortcut, &GlobalShortcut::availabilityChanged, this, &ShellSettings::onAvailabilityChanged);
    }
    // Made even without a keybinding, so the gnome accessors can use m_gnome without a null check;
    // its refresh and apply then do nothing.
    m_gnome = new DesktopKeybindingOffer(m_dependencies.keybinding, m_dependencies.pickerCommand, m_dependencies.isChinese, this);
    connect(m_gnome, &DesktopKeybindingOffer::changed, this, &ShellSettings::changed);
}

ShellSettings::~ShellSettings() = default;

bool ShellSettings::gnomeOffered() const
{
    return m_gnome->offered();
}

bool ShellSettings::gnomeAdded() const
{
    return m_gnome->added();
}

bool ShellSettings::gnomeBusy() const
{
    return m_gnome->busy();
}

QString ShellSettings::gnomeStatus() const
{
    return m_gnome->status();
}

bool ShellSettings::gnomeStatusIsProblem() const
{
    return m_gnome->statusIsProblem();
}

QCoro::Task<> ShellSettings::refreshGnome()
{
    QPointer<ShellSettings> self(this);
    const std::optional<QString> saved = settings().value(key(shortcutKey));
    // An empty saved value is a choice of no shortcut and stays empty; the default stands in only
    // when no value is stored.
    const QString sequence = saved ? *saved : key(defaultShortcut);
    co_await m_gnome->refresh(sequence);
    if (!self)
        co_return;
    // Set before dropShortcutIfUnusable below, which holds back while GNOME's answer is
    // outstanding.
    m_gnomeAnswered = true;
    if (m_gnome->added()) {
        handOverToGnome(sequence);
    } else if (m_gnome->offered() && m_problem == Problem::Unsupported) {
        // Not for this desktop to listen for, but for GNOME to take when the person adds it.
        m_shortcut = m_refused;
        m_problem = Problem::None;
    } else if (m_dependencies.shortcut) {
        dropShortcutIfUnusable();
    }
    Q_EMIT changed();
}

// Takes the sequence from the caller, since m_shortcut can be empty here: a combination refused at
// start was moved to m_refused, yet GNOME may already run it.
void ShellSettings::handOverToGnome(const QString &sequence)
{
    // Two listeners for one combination would fight over it: GNOME's wins and ours lets go.
    if (m_dependencies.shortcut && shortcutsAvailable())
        m_dependencies.shortcut->bind(QString());
    m_shortcut = sequence;
    m_refused.clear();
    m_problem = Problem::None;
    Q_EMIT changed();
}

void ShellSettings::addToGnome()
{
    if (m_shortcut.isEmpty() || m_gnome->busy() || m_gnome->added())
        return;
    addToGnomeFlow(m_shortcut);
}

QCoro::Task<> ShellSettings::addToGnomeFlow(QString sequence)
{
    QPointer<ShellSettings> self(this);
    const bool added = co_await m_gnome->apply(sequence);
    if (self && added)
        handOverToGnome(sequence);
}

// Stores the new combination only once GNOME accepted it, so a refused change leaves the setting
// and m_shortcut alone. An empty sequence removes the binding, and the empty value is then saved
// as the choice of none.
QCoro::Task<> ShellSettings::changeInGnome(QString sequence)
{
    QPointer<ShellSettings> self(this);
    const bool changedThere = co_await m_gnome->apply(sequence);
    if (!self || !changedThere)
        co_return;
    m_shortcut = sequence;
    m_problem = Problem::None;
    settings().setValue(key(shortcutKey), sequence);
    Q_EMIT changed();
}

void ShellSettings::onAvailabilityChanged()
{
    dropShortcutIfUnusable();
    Q_EMIT changed();
}

// Needs a shortcut dependency: the signal behind onAvailabilityChanged is connected only when
// there is one, and refreshGnome tests for it.
void ShellSettings::dropShortcutIfUnusable()
{
    // A combination bound while the desktop was still being asked reads as none once the answer is no, as it
    // would have had the answer come before the start; unless GNOME can keep it (or has not said yet).
    const GlobalShortcut::Availability availability = m_dependencies.shortcut->availability();
    if (availability == GlobalShortcut::Availability::Available || availability == GlobalShortcut::Availability::Checking
        || m_shortcut.isEmpty())
        return;
    // Before GNOME has answered, the combination is left in place; refreshGnome decides again once
    // the answer is in.
    if (m_dependencies.keybinding && (!m_gnomeAnswered || m_gnome->offered()))
        return;
    // Copied before it is cleared, for shortcutProblem to name. The store is not touched, so the
    // next start tries the combination again.
    m_refused = m_shortcut;
    m_shortcut.clear();
    m_problem = Problem::Unsupported;
}

ShellSettings::Problem ShellSettings::problemOf(GlobalShortcut::Outcome outcome)
{
    switch (outcome) {
    case GlobalShortcut::Outcome::Bound:
        return Problem::None;
    case GlobalShortcut::Outcome::HeldElsewhere:
        return Problem::HeldElsewhere;
    case GlobalShortcut::Outcome::Unsupported:
        break;
    }
    return Problem::Unsupported;
}

ShellSettings::Problem ShellSettings::refusalOf(const QString &sequence)
{
    switch (shortcutrules::refusalOf(QKeySequence::fromString(sequence, QKeySequence::PortableText))) {
    case shortcutrules::Refusal::None:
        break;
    case shortcutrules::Refusal::CommonKey:
        return Problem::CommonKey;
    case shortcutrules::Refusal::TooSimple:
        return Problem::TooSimple;
    }
    return Problem::None;
}

SettingsStore &ShellSettings::settings() const
{
    return m_dependencies.settings ? *m_dependencies.settings : Platform::instance().settings();
}

void ShellSettings::start()
{
    // A missing value, or one other than "true", reads as off.
    m_keepInTray = settings().value(key(keepInTrayKey)) == QStringLiteral("true");
    const std::optional<QString> saved = settings().value(key(shortcutKey));
    m_shortcut = saved ? *saved : key(defaultShortcut);
    m_problem = Problem::None;
    if (!m_shortcut.isEmpty() && m_dependencies.shortcut) {
        // A combination saved before such keys were refused (Ctrl+F, say) is not taken from other programs again.
        m_problem = refusalOf(m_shortcut);
        if (m_problem == Problem::None)
            m_problem = problemOf(m_dependencies.shortcut->bind(m_shortcut));
        if (m_problem != Problem::None) {
            // The saved choice stays saved: the other program may be gone at the next start.
            m_refused = m_shortcut;
            m_shortcut.clear();
        }
    }
    Q_EMIT changed();
    if (m_dependencies.keybinding)
        refreshGnome();
}

bool ShellSettings::shortcutsAvailable() const
{
    return m_dependencies.shortcut && m_dependencies.shortcut->availability() == GlobalShortcut::Availability::Available;
}

QString ShellSettings::shortcutProblem() const
{
    const GlobalShortcut::Availability availability
        = m_dependencies.shortcut ? m_dependencies.shortcut->availability() : GlobalShortcut::Availability::UnsupportedDisplay;
    // Nothing to say yet while the desktop is still being asked; the row updates when it answers.
    if (availability == GlobalShortcut::Availability::Checking)
        return {};
    // GNOME's own shortcuts stand in where the desktop gives none to applications; the row says so itself.
    if (availability != GlobalShortcut::Availability::Available && m_gnome->offered() && m_problem == Problem::None)
        return {};
    // Reasons that hold for the whole desktop come before those about one combination: without a
    // portal, a shortcut dropped as Unsupported reads as needing the portal, not as unusable.
    if (availability == GlobalShortcut::Availability::NoPortal)
        return Texts::get(TextId::ShortcutsNeedPortal, chinese());
    if (availability == GlobalShortcut::Availability::UnsupportedDisplay)
        return Texts::get(TextId::ShortcutsNeedDesktop, chinese());
    // The texts get both combinations. With Ctrl+Alt+P in force and Ctrl+Alt+K held by another
    // program, they get Ctrl+Alt+K as the refused one and Ctrl+Alt+P as the current one; after a
    // refusal at start the second is empty.
    if (m_problem == Problem::HeldElsewhere)
        return Texts::shortcutHeldElsewhere(readable(m_refused), readable(m_shortcut), chinese());
    if (m_problem == Problem::Unsupported)
        return Texts::shortcutNotUsable(readable(m_refused), readable(m_shortcut), chinese());
    if (m_problem == Problem::CommonKey)
        return Texts::shortcutCommonKey(readable(m_refused), readable(m_shortcut), chinese());
    if (m_problem == Problem::TooSimple)
        return Texts::shortcutTooSimple(readable(m_refused), readable(m_shortcut), chinese());
    return {};
}

void ShellSettings::setKeepInTray(bool keep)
{
    if (keep == m_keepInTray)
        return;
    m_keepInTray = keep;
    settings().setValue(key(keepInTrayKey), keep ? QStringLiteral("true") : QStringLiteral("false"));
    Q_EMIT changed();
}

void ShellSettings::setTrayHostPresent(bool present)
{
    if (present == m_trayHostPresent)
        return;
    m_trayHostPresent = present;
    Q_EMIT changed();
}

void ShellSettings::setTrayAvailable(bool available)
{
    if (available == m_trayAvailable)
        return;
    m_trayAvailable = available;
    Q_EMIT changed();
}

// Turns a key press into the text setShortcut takes; empty means the press is not a usable
// combination yet, as while only modifiers are held.
QString ShellSettings::sequenceFor(int qtKey, int modifiers) const
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_unknown:
    case 0:
        return {};
    default:
        break;
    }
    // Drops other bits, such as the keypad modifier, which would otherwise end up in the text.
    const auto held = Qt::KeyboardModifiers(modifiers)
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool functionKey = qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35;
    // Shift alone is not enough, except with a function key: Shift+A gives an empty text,
    // Ctrl+Shift+A gives "Ctrl+Shift+A", and F5 passes with no modifier.
    if (!functionKey && !(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return {};
    return QKeySequence(QKeyCombination(held, Qt::Key(qtKey))).toString(QKeySequence::PortableText);
}

void ShellSettings::quitApplication()
{
    // Leaves the event loop directly; quit() would first ask the windows to close, and one of them
    // could refuse.
    QCoreApplication::exit(0);
}

void ShellSettings::endWithWindow()
{
    if (!QGuiApplication::quitOnLastWindowClosed())
        return;
    // Queued, so the caller finishes its own work before the event loop is told to stop.
    QMetaObject::invokeMethod(this, &ShellSettings::quitApplication, Qt::QueuedConnection);
}

// True means the combination was bound, stored for GNOME, or sent to GNOME as a change; in that
// last case the answer may still be to come, and a refusal shows in gnomeStatus rather than here.
bool ShellSettings::setShortcut(const QString &sequence)
{
    if (!shortcutEditable())
        return false;
    Problem problem = refusalOf(sequence);
    if (problem == Problem::None && (m_gnome->added() || !shortcutsAvailable())) {
        if (m_gnome->added()) {
            // GNOME keeps it: the change holds once GNOME took it.
            if (m_gnome->busy())
                return false;
            changeInGnome(sequence);
            return true;
        }
        // Kept for GNOME to take, when the person adds it there.
        m_shortcut = sequence;
        m_problem = Problem::None;
        settings().setValue(key(shortcutKey), sequence);
        Q_EMIT changed();
        return true;
    }
    // The shortcut dependency is not null when bind is called: the branch above returned unless
    // shortcutsAvailable() held, which tests it.
    if (problem == Problem::None)
        problem = problemOf(m_dependencies.shortcut->bind(sequence));
    if (problem != Problem::None) {
        // m_shortcut and the saved value stay as they were; only the reason and the refused
        // combination change.
        m_problem = problem;
        m_refused = sequence;
        Q_EMIT changed();
        return false;
    }
    m_shortcut = sequence;
    m_problem = Problem::None;
    settings().setValue(key(shortcutKey), sequence);
    Q_EMIT changed();
    return true;
}
}
