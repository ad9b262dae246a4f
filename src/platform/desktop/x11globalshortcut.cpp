#include "x11globalshortcut.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>

namespace lumarquill
{
namespace
{
Q_LOGGING_CATEGORY(lcShortcut, "lumarquill.shortcut")

constexpr std::uint8_t badAccess = 10;
// X reports this value in place of a window id when the focus follows the pointer, so
// restoreFocus() must not treat it as a window.
constexpr std::uint32_t pointerRoot = 1;
// NumLock sits on Mod2 on every current X server's default map; CapsLock is Lock.
constexpr std::uint16_t lockModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The grabs cover these two locks in every mix, so they are dropped from a press before it is
// compared with the wanted modifiers.
constexpr std::uint16_t ignoredModifiers = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
}

X11GlobalShortcut::X11GlobalShortcut(xcb_connection_t *connection, std::uint32_t rootWindow, QObject *parent)
    : GlobalShortcut(parent)
    , m_connection(connection)
    , m_root(rootWindow)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalShortcut::~X11GlobalShortcut()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Grab &each : std::as_const(m_grabs))
        ungrab(each);
    // Ungrab requests wait in xcb's buffer until they are flushed.
    xcb_flush(m_connection);
}

std::optional<std::uint32_t> X11GlobalShortcut::keysymFor(int qtKey)
{
    // This test has to come before the Latin-1 range below, which also contains A to Z and would
    // return the capital's keysym.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return std::uint32_t('a' + (qtKey - Qt::Key_A)); // X names letters by their small form
    if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde)
        return std::uint32_t(qtKey); // Latin-1 keys share their code with the keysym
    // The function keysyms run without gaps: F5 is 0xffbe + 4 = 0xffc2.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return std::uint32_t(0xffbe + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Return: return 0xff0d;
    // Qt's Key_Enter is the one on the keypad, so it has a different keysym from Return.
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Pause: return 0xff13;
    case Qt::Key_Print: return 0xff61;
    default: return std::nullopt;
    }
}

std::uint16_t X11GlobalShortcut::modifierMaskFor(Qt::KeyboardModifiers modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

QList<std::uint8_t> X11GlobalShortcut::keycodesFor(std::uint32_t keysym) const
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const std::uint8_t first = setup->min_keycode;
    // Both ends count: keycodes 8 to 255 make 248 entries. The reply is one flat table, so with 7
    // keysyms per keycode, entry i = 30 starts at symbols[210] and stands for keycode 38.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply
        = xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr);
    QList<std::uint8_t> keycodes;
    if (!reply)
        return keycodes;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(reply);
    const int perKeycode = reply->keysyms_per_keycode;
    // Only the unshifted and shifted levels of the first group: what the key shows on a plain keyboard.
    for (int i = 0; i < count; ++i) {
        for (int level = 0; level < std::min(perKeycode, 2); ++level) {
            if (symbols[i * perKeycode + level] == keysym) {
                keycodes.append(std::uint8_t(first + i));
                // Stops after the first match, so a key with the same symbol on both levels is
                // listed once.
                break;
            }
        }
    }
    std::free(reply);
    return keycodes;
}

X11GlobalShortcut::GrabResult X11GlobalShortcut::grab(const Grab &grab)
{
    GrabResult result = GrabResult::Grabbed;
    // All four requests are queued before the first is checked, which avoids a separate wait
    // between them.
    QList<xcb_void_cookie_t> cookies;
    for (std::uint16_t locks : lockModifiers)
        cookies.append(xcb_grab_key_checked(m_connection, 1, m_root, grab.modifiers | locks, grab.keycode, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC));
    for (const xcb_void_cookie_t &cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            // The first error sets the result, and a later one replaces it only when it is
            // BadAccess. A mix of errors therefore reports HeldElsewhere, whatever their order.
            if (result == GrabResult::Grabbed || error->error_code == badAccess)
                result = error->error_code == badAccess ? GrabResult::HeldElsewhere : GrabResult::Failed;
            std::free(error);
        }
    }
    // Releases the variants that were granted; X ignores an ungrab for a combination this client
    // does not hold.
    if (result != GrabResult::Grabbed)
        ungrab(grab);
    return result;
}

void X11GlobalShortcut::ungrab(const Grab &grab)
{
    for (std::uint16_t locks : lockModifiers)
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | locks);
}

GlobalShortcut::Outcome X11GlobalShortcut::bind(const QString &sequence)
{
    // Everything that can reject the text itself runs before the old grabs are touched, so these
    // early returns leave m_grabs as it was. An empty text leaves wanted empty, and the code below
    // then only releases.
    QList<Grab> wanted;
    if (!sequence.isEmpty()) {
        const QKeySequence keys = QKeySequence::fromString(sequence, QKeySequence::PortableText);
        if (keys.count() != 1)
            return Outcome::Unsupported;
        const std::optional<std::uint32_t> keysym = keysymFor(keys[0].key());
        if (!keysym)
            return Outcome::Unsupported;
        const std::uint16_t modifiers = modifierMaskFor(keys[0].keyboardModifiers());
        // One keysym can sit on several keys, and X grabs by keycode, so each needs its own grab.
        for (std::uint8_t keycode : keycodesFor(*keysym))
            wanted.append(Grab {keycode, modifiers});
        if (wanted.isEmpty())
            return Outcome::Unsupported; // the keyboard map has no such key
    }

    // The old grabs go first, so binding the same combination again is not refused by ourselves; they come back
    // when the new one is refused.
    const QList<Grab> previous = m_grabs;
    for (const Grab &each : previous)
        ungrab(each);
    m_grabs.clear();
    for (const Grab &each : std::as_const(wanted)) {
        const GrabResult result = grab(each);
        if (result == GrabResult::Grabbed) {
            m_grabs.append(each);
            continue;
        }
        qCInfo(lcShortcut) << "the grab of" << sequence << (result == GrabResult::HeldElsewhere ? "is held by another program" : "failed");
        // The binding is all or nothing: if the second key is refused, the first is released again
        // before the old grabs return.
        for (const Grab &made : std::as_const(m_grabs))
            ungrab(made);
        m_grabs.clear();
        for (const Grab &old : previous) {
            // Only what X grants again goes back into the list, so it holds no key that was
            // refused.
            if (grab(old) == GrabResult::Grabbed)
                m_grabs.append(old);
        }
        xcb_flush(m_connection);
        return result == GrabResult::HeldElsewhere ? Outcome::HeldElsewhere : Outcome::Unsupported;
    }
    xcb_flush(m_connection);
    return Outcome::Bound;
}

bool X11GlobalShortcut::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (press->event != m_root)
        return false;
    const std::uint16_t state = press->state & ~ignoredModifiers & 0xff;
    for (const Grab &each : std::as_const(m_grabs)) {
        if (press->detail == each.keycode && state == each.modifiers) {
            markActivation();
            // The other program still has the focus at this moment: note it before our window takes it.
            noteFocusAtActivation();
            QTimer::singleShot(0, this, &GlobalShortcut::activated);
            return true;
        }
    }
    return false;
}

GlobalShortcut::FocusedWindow X11GlobalShortcut::focusedWindow() const
{
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    const std::uint32_t focus = reply ? reply->focus : XCB_NONE;
    std::free(reply);
    // None and PointerRoot: no window has the focus, or it follows the pointer over the root.
    if (focus == XCB_NONE || focus == pointerRoot || focus == m_root)
        return {};
    bool ours = false;
    for (QWindow *window : QGuiApplication::allWindows())
        ours = ours || (window->handle() && window->winId() == focus);
    return { focus, ours };
}

void X11GlobalShortcut::restoreFocus(const FocusedWindow &window)
{
    if (window.id == 0)
        return;
    // A window manager usually hands the focus back itself when our window unmaps; without one, X drops it to
    // the root, and a window manager may also give it to our main window instead of the program that had it.
    if (focusedWindow().isOtherProgram())
        return;
    // A window that is gone by now only earns a BadWindow error, which is dropped.
    xcb_discard_reply(m_connection,
        xcb_set_input_focus_checked(m_connection, XCB_INPUT_FOCUS_PARENT, std::uint32_t(window.id), XCB_CURRENT_TIME).sequence);
    xcb_flush(m_connection);
}

bool X11GlobalShortcut::hasFocus(const FocusedWindow &window) const
{
    // The focus may sit on another window inside the same program's top-level: its frame or a child.
    const FocusedWindow now = focusedWindow();
    if (window.id == 0 || now.id == 0)
        return false;
    const std::uint32_t topLevel = topLevelOf(std::uint32_t(window.id));
    return topLevel != XCB_NONE && topLevel == topLevelOf(std::uint32_t(now.id));
}

std::uint32_t X11GlobalShortcut::topLevelOf(std::uint32_t window) const
{
    while (window != XCB_NONE) {
        xcb_query_tree_reply_t *reply = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        if (!reply)
            return XCB_NONE; // gone
        const std::uint32_t parent = reply->parent;
        std::free(reply);
        if (parent == m_root || parent == XCB_NONE)
            return window;
        window = parent;
    }
    return XCB_NONE;
}
}
