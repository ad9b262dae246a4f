#include "hotkeyglobalshortcut.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QTimer>
#include <QWindow>

#include <qt_windows.h>

namespace lumarquill
{
namespace
{
Q_LOGGING_CATEGORY(lcShortcut, "lumarquill.shortcut")

// The one hot key this application registers; ids below 0xC000 are the application's own.
constexpr int hotkeyId = 0x4c51;

std::optional<std::uint32_t> virtualKeyFor(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return std::uint32_t(qtKey); // the same codes as their capital letters and digits
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return std::uint32_t(VK_F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    default: break;
    }
    if (qtKey > Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde) {
        // Punctuation sits on different keys on different layouts: ask the current one.
        const SHORT scan = VkKeyScanW(wchar_t(qtKey));
        if (scan != -1 && (scan >> 8) == 0)
            return std::uint32_t(scan & 0xff);
    }
    return std::nullopt;
}
}

HotkeyGlobalShortcut::HotkeyGlobalShortcut(QObject *parent)
    : GlobalShortcut(parent)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

HotkeyGlobalShortcut::~HotkeyGlobalShortcut()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    unregisterCombination();
}

std::optional<HotkeyGlobalShortcut::Combination> HotkeyGlobalShortcut::combinationFor(const QString &sequence)
{
    const QKeySequence keys = QKeySequence::fromString(sequence, QKeySequence::PortableText);
    if (keys.count() != 1)
        return std::nullopt;
    const std::optional<std::uint32_t> key = virtualKeyFor(keys[0].key());
    if (!key)
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = keys[0].keyboardModifiers();
    Combination combination;
    combination.virtualKey = *key;
    if (modifiers & Qt::AltModifier)
        combination.modifiers |= MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        combination.modifiers |= MOD_CONTROL;
    if (modifiers & Qt::ShiftModifier)
        combination.modifiers |= MOD_SHIFT;
    if (modifiers & Qt::MetaModifier)
        combination.modifiers |= MOD_WIN;
    return combination;
}

bool HotkeyGlobalShortcut::registerCombination(const Combination &combination)
{
    // MOD_NOREPEAT: a held key opens the picker once, not once per repeat.
    if (!RegisterHotKey(nullptr, hotkeyId, combination.modifiers | MOD_NOREPEAT, combination.virtualKey))
        return false;
    m_bound = combination;
    return true;
}

void HotkeyGlobalShortcut::unregisterCombination()
{
    if (m_bound)
        UnregisterHotKey(nullptr, hotkeyId);
    m_bound.reset();
}

GlobalShortcut::Outcome HotkeyGlobalShortcut::bind(const QString &sequence)
{
    std::optional<Combination> wanted;
    if (!sequence.isEmpty()) {
        wanted = combinationFor(sequence);
        if (!wanted)
            return Outcome::Unsupported;
    }
    // The old registration goes first, so registering the same combination again is not refused by ourselves;
    // it comes back when the new one is refused.
    const std::optional<Combination> previous = m_bound;
    unregisterCombination();
    if (!wanted || registerCombination(*wanted))
        return Outcome::Bound;
    const DWORD error = GetLastError();
    qCInfo(lcShortcut) << "registering" << sequence << "failed with" << error;
    if (previous)
        registerCombination(*previous);
    return error == ERROR_HOTKEY_ALREADY_REGISTERED ? Outcome::HeldElsewhere : Outcome::Unsupported;
}

bool HotkeyGlobalShortcut::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_bound || (eventType != "windows_dispatcher_MSG" && eventType != "windows_generic_MSG"))
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_HOTKEY || msg->wParam != WPARAM(hotkeyId))
        return false;
    markActivation();
    // The other program still has the focus at this moment: note it before our window takes it.
    noteFocusAtActivation();
    QTimer::singleShot(0, this, &GlobalShortcut::activated);
    return true;
}

GlobalShortcut::FocusedWindow HotkeyGlobalShortcut::focusedWindow() const
{
    const HWND foreground = GetForegroundWindow();
    if (!foreground)
        return {};
    bool ours = false;
    for (QWindow *window : QGuiApplication::allWindows())
        ours = ours || (window->handle() && HWND(window->winId()) == foreground);
    return { quintptr(foreground), ours };
}

void HotkeyGlobalShortcut::restoreFocus(const FocusedWindow &window)
{
    const auto before = HWND(window.id);
    if (!before || !IsWindow(before))
        return;
    // Only when the system gave the foreground to one of our windows (or to none) instead of the window the
    // picker was opened over; a window the person chose meanwhile keeps it.
    if (focusedWindow().isOtherProgram())
        return;
    SetForegroundWindow(before);
}

bool HotkeyGlobalShortcut::hasFocus(const FocusedWindow &window) const
{
    // The foreground is a top-level window, as the one noted is.
    const auto noted = HWND(window.id);
    return noted && IsWindow(noted) && GetForegroundWindow() == noted;
}
}
