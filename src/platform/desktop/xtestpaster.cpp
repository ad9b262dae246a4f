#include "xtestpaster.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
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
// a program's top-level window), and that window. Empty when none has one; nothing when one of them is ours.
std::optional<QString> classOf(Display *display, Window window, Window *classed)
{
    while (window != None) {
        if (isOurs(window))
            return std::nullopt;
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(display, window, &hint)) {
            *classed = window;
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

// XFixes' notice of a selection's new owner, as the X protocol lays it out.
struct SelectionOwnerNotify {
    quint8 responseType;
    quint8 subtype;
    quint16 sequence;
    quint32 window;
    quint32 owner;
    quint32 selection;
    quint32 timestamp;
    quint32 selectionTimestamp;
    quint8 pad[8];
};
static_assert(sizeof(SelectionOwnerNotify) == 32);

// Whether X time a comes before b (the server's milliseconds wrap around).
bool before(quint32 a, quint32 b)
{
    return qint32(a - b) < 0;
}
}

// Since when this program holds the clipboard and the primary selection, from the notices XFixes sends Qt's
// connection whenever a board gets an owner. Qt refuses a request made before that time: it asks for what a board
// held earlier (a late reading of a previous paste), and is no taking of the prompt.
class XTestPaster::Ownership : public QAbstractNativeEventFilter
{
public:
    Ownership(xcb_connection_t *connection, const Atoms &atoms) : m_atoms(atoms)
    {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        m_ourClient = setup->resource_id_base;
        m_clientMask = setup->resource_id_mask;
        static constexpr char name[] = "XFIXES";
        if (xcb_query_extension_reply_t *reply
            = xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof(name) - 1, name), nullptr)) {
            if (reply->present)
                m_xfixesEvent = reply->first_event;
            free(reply);
        }
        if (m_xfixesEvent)
            QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != m_xfixesEvent)
            return false;
        const auto *notify = reinterpret_cast<const SelectionOwnerNotify *>(event);
        const bool ours = notify->owner != XCB_NONE && (notify->owner & ~m_clientMask) == m_ourClient;
        if (notify->selection == m_atoms.clipboard)
            m_clipboardSince = ours ? notify->selectionTimestamp : 0;
        else if (notify->selection == XCB_ATOM_PRIMARY)
            m_primarySince = ours ? notify->selectionTimestamp : 0;
        return false;
    }

    // A request for a board this program holds, made before it took that board.
    [[nodiscard]] bool older(quint32 selection, quint32 time) const
    {
        const quint32 since = selection == m_atoms.clipboard ? m_clipboardSince : m_primarySince;
        return time != XCB_CURRENT_TIME && since != 0 && before(time, since);
    }

private:
    Atoms m_atoms;
    quint32 m_ourClient = 0;
    quint32 m_clientMask = 0;
    quint8 m_xfixesEvent = 0;
    quint32 m_clipboardSince = 0;
    quint32 m_primarySince = 0;
};

namespace
{
// Sees, in the events Qt receives, the requests for the clipboard's text that the paste's window makes, and the
// clipboard taken over. Qt serves a request right after the filters have seen it, so the outcome is told on a
// later turn, once the text has gone out.
class XPasteWatch : public QAbstractNativeEventFilter, public PasteWatch
{
public:
    XPasteWatch(const XTestPaster::Atoms &atoms, std::shared_ptr<const XTestPaster::Ownership> ownership, bool primary,
        QList<quint32> clients, quint32 clientMask, std::function<void(Outcome)> tell)
        : PasteWatch(std::move(tell))
        , m_atoms(atoms)
        , m_ownership(std::move(ownership))
        , m_primary(primary)
        , m_clients(std::move(clients))
        , m_clientMask(clientMask)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (told() || eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
            // The primary selection only where the paste put the prompt there: a middle click's paste of a text
            // selected in this program is no taking of it.
            const bool board = request->selection == m_atoms.clipboard || (m_primary && request->selection == XCB_ATOM_PRIMARY);
            if (board && isText(request->target) && m_clients.contains(request->requestor & ~m_clientMask)
                && !(m_ownership && m_ownership->older(request->selection, request->time)))
                tellLater(Outcome::Taken);
            break;
        }
        case XCB_SELECTION_CLEAR:
            if (reinterpret_cast<const xcb_selection_clear_event_t *>(event)->selection == m_atoms.clipboard)
                tellLater(Outcome::Replaced);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The targets Qt serves a text under. A request for another (text/html, say) is refused, and the window
    // asks again for one of these.
    [[nodiscard]] bool isText(quint32 target) const
    {
        return target == m_atoms.utf8String || target == XCB_ATOM_STRING || target == m_atoms.text || target == m_atoms.textPlain;
    }
    XTestPaster::Atoms m_atoms;
    std::shared_ptr<const XTestPaster::Ownership> m_ownership;
    bool m_primary;
    QList<quint32> m_clients; // the X clients (resource id bases) of the windows the keys go to
    quint32 m_clientMask;
};
}

XTestPaster::XTestPaster(_XDisplay *display, xcb_connection_t *connection)
    : m_display(display)
    , m_connection(connection)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    m_hasXTest = m_display && XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor);
    if (m_hasXTest && m_connection) {
        m_atoms.clipboard = quint32(XInternAtom(m_display, "CLIPBOARD", False));
        m_atoms.utf8String = quint32(XInternAtom(m_display, "UTF8_STRING", False));
        m_atoms.text = quint32(XInternAtom(m_display, "TEXT", False));
        m_atoms.textPlain = quint32(XInternAtom(m_display, "text/plain", False));
        // From the start: the notice of the prompt's taking comes before the paste is watched.
        m_ownership = std::make_shared<Ownership>(m_connection, m_atoms);
    }
}

XTestPaster::~XTestPaster() = default;

WindowPaster::Availability XTestPaster::availability() const
{
    return m_hasXTest ? Availability::Available : Availability::UnsupportedDisplay;
}

std::optional<WindowPaster::Target> XTestPaster::focusedWindow()
{
    m_targetWindows.clear();
    if (!m_hasXTest)
        return std::nullopt;
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(m_display, &focus, &revertTo);
    // None and PointerRoot: no window has the focus, or it follows the pointer over the root.
    if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(m_display))
        return std::nullopt;
    Window classed = None;
    const std::optional<QString> windowClass = classOf(m_display, focus, &classed);
    if (!windowClass)
        return std::nullopt;
    m_targetWindows = {quint32(focus), quint32(classed)};
    m_targetPastesPrimary = pastesPrimarySelection(*windowClass);
    return Target{*windowClass, pasteKeysForWindowClass(*windowClass)};
}

std::unique_ptr<PasteWatch> XTestPaster::watchPaste(const QString &, std::function<void(PasteWatch::Outcome)> tell)
{
    if (!m_hasXTest || !m_connection || m_targetWindows.isEmpty())
        return nullptr;
    // The server gives every client the same mask; the bits above it tell whose a window is. A program reads the
    // clipboard through a window of its own, not always the one with the focus; a clipboard manager's reading
    // (from another client) is not the paste.
    const quint32 mask = xcb_get_setup(m_connection)->resource_id_mask;
    QList<quint32> clients;
    for (const quint32 window : std::as_const(m_targetWindows)) {
        if (window != None && !clients.contains(window & ~mask))
            clients << (window & ~mask);
    }
    return std::make_unique<XPasteWatch>(m_atoms, m_ownership, m_targetPastesPrimary, std::move(clients), mask, std::move(tell));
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
