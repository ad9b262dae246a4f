#include "shellsettings.h"
#include "shortcutrules.h"

#include "l10n/texts.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>

namespace lumarquill
{
namespace
{
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// How the combination reads in the settings row and in messages.
QString readable(const QString &sequence)
{
    return QKeySequence::fromString(sequence, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}
}

ShellSettings::ShellSettings(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    if (GlobalShortcut *shortcut = m_dependencies.shortcut) {
        connect(shortcut, &GlobalShortcut::activated, this, &ShellSettings::pickerRequested);
        connect(shortcut, &GlobalShortcut::availabilityChanged, this, &ShellSettings::onAvailabilityChanged);
    }
}

void ShellSettings::onAvailabilityChanged()
{
    // A combination bound while the desktop was still being asked reads as none once the answer is no, as it
    // would have had the answer come before the start.
    const GlobalShortcut::Availability availability = m_dependencies.shortcut->availability();
    if (availability != GlobalShortcut::Availability::Available && availability != GlobalShortcut::Availability::Checking
        && !m_shortcut.isEmpty()) {
        m_refused = m_shortcut;
        m_shortcut.clear();
        m_problem = Problem::Unsupported;
    }
    Q_EMIT changed();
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
    if (availability == GlobalShortcut::Availability::NoPortal)
        return Texts::get(TextId::ShortcutsNeedPortal, chinese());
    if (availability == GlobalShortcut::Availability::UnsupportedDisplay)
        return Texts::get(TextId::ShortcutsNeedDesktop, chinese());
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
    const auto held = Qt::KeyboardModifiers(modifiers)
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool functionKey = qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35;
    if (!functionKey && !(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return {};
    return QKeySequence(QKeyCombination(held, Qt::Key(qtKey))).toString(QKeySequence::PortableText);
}

void ShellSettings::quitApplication()
{
    QCoreApplication::exit(0);
}

void ShellSettings::endWithWindow()
{
    if (!QGuiApplication::quitOnLastWindowClosed())
        return;
    QMetaObject::invokeMethod(this, &ShellSettings::quitApplication, Qt::QueuedConnection);
}

bool ShellSettings::setShortcut(const QString &sequence)
{
    if (!shortcutsAvailable())
        return false;
    Problem problem = refusalOf(sequence);
    if (problem == Problem::None)
        problem = problemOf(m_dependencies.shortcut->bind(sequence));
    if (problem != Problem::None) {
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
