#include "xtestpaster.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>

namespace lumarquill
{
namespace
{
bool isOurs(Window window)
{
    for (QWindow *ours : QGuiApplication::allWindows()) {
        if (ours->handle() && Window(ours->winId()) == window)
            return true;
    }
    return false;
}

// The window class of a window or of the nearest of its ancestors that has one (the focus may be on a child of
// a program's top-level window). Empty when none has one; nothing when one of them is ours.
std::optional<QString> classOf(Display *display, Window window)
{
    while (window != None) {
        if (isOurs(window))
            return std::nullopt;
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(display, window, &hint)) {
            const QString instance = QString::fromLocal8Bit(hint.res_name ? hint.res_name : "");
            const QString windowClass = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
            XFree(hint.res_name);
            XFree(hint.res_class);
            // Terminals are known by either name: xterm's instance is "xterm", gnome-terminal's class
            // "Gnome-terminal".
            if (pasteKeysForWindowClass(windowClass) == PasteKeys::CtrlV && pasteKeysForWindowClass(instance) != PasteKeys::CtrlV)
                return instance;
            return windowClass.isEmpty() ? instance : windowClass;
        }
        Window root = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return QString();
        if (children)
            XFree(children);
        if (parent == root)
            return QString();
        window = parent;
    }
    return QString();
}
}

XTestPaster::XTestPaster(_XDisplay *display)
    : m_display(display)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    m_hasXTest = m_display && XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor);
}

WindowPaster::Availability XTestPaster::availability() const
{
    return m_hasXTest ? Availability::Available : Availability::UnsupportedDisplay;
}

std::optional<WindowPaster::Target> XTestPaster::focusedWindow()
{
    if (!m_hasXTest)
        return std::nullopt;
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(m_display, &focus, &revertTo);
    // None and PointerRoot: no window has the focus, or it follows the pointer over the root.
    if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(m_display))
        return std::nullopt;
    const std::optional<QString> windowClass = classOf(m_display, focus);
    if (!windowClass)
        return std::nullopt;
    return Target{*windowClass, pasteKeysForWindowClass(*windowClass)};
}

bool XTestPaster::press(PasteKeys keys)
{
    if (!m_hasXTest)
        return false;
    KeySym modifiers[2] = {NoSymbol, NoSymbol};
    KeySym key = XK_v;
    switch (keys) {
    case PasteKeys::CtrlV:
        modifiers[0] = XK_Control_L;
        break;
    case PasteKeys::CtrlShiftV:
        modifiers[0] = XK_Control_L;
        modifiers[1] = XK_Shift_L;
        break;
    case PasteKeys::ShiftInsert:
        modifiers[0] = XK_Shift_L;
        key = XK_Insert;
        break;
    }
    QList<KeyCode> codes;
    for (const KeySym symbol : {modifiers[0], modifiers[1], key}) {
        if (symbol == NoSymbol)
            continue;
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        if (code == 0)
            return false; // the keyboard map has no such key
        codes << code;
    }
    for (const KeyCode code : std::as_const(codes))
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    for (auto code = codes.crbegin(); code != codes.crend(); ++code)
        XTestFakeKeyEvent(m_display, *code, False, CurrentTime);
    XFlush(m_display);
    return true;
}
}
