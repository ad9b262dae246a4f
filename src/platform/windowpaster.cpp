/*
 * Maps a window class to the keystroke that pastes there, and delivers the result of a watched
 * paste. Both lookup functions go through one table of terminals, so the keys and the
 * primary-selection flag for a class come from the same row. A class with no row counts as an
 * ordinary program. The watch part keeps its callback in a shared holder: a queued call owns a
 * share of it, and emptying the holder silences that call even after the watch is gone.
 */
#include "windowpaster.h"

#include <QCoreApplication>

#include <array>
#include <string_view>

namespace lumarquill
{
namespace
{
struct TerminalKeys {
    // Must be written in lower case: the lookup lowers the window's class but not this.
    std::u16string_view windowClass;
    PasteKeys keys;
    bool primarySelection;
};

// Terminals by their window class. Ctrl+V in a terminal reaches the program inside it (a literal ^V), so each
// gets the keys its default settings paste with. xterm and rxvt paste only the primary selection from the
// keyboard; the Windows console and PuTTY-style terminals take Shift+Insert.
constexpr std::array terminals{
    TerminalKeys{u"xterm", PasteKeys::ShiftInsert, true},
    TerminalKeys{u"uxterm", PasteKeys::ShiftInsert, true},
    TerminalKeys{u"urxvt", PasteKeys::ShiftInsert, true},
    TerminalKeys{u"rxvt", PasteKeys::ShiftInsert, true},
    TerminalKeys{u"eterm", PasteKeys::ShiftInsert, true},
    TerminalKeys{u"gnome-terminal", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"gnome-terminal-server", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"org.gnome.console", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"kgx", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"konsole", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"yakuake", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"xfce4-terminal", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"mate-terminal", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"lxterminal", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"qterminal", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"tilix", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"terminator", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"guake", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"tilda", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"sakura", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"terminology", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"kitty", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"alacritty", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"org.wezfurlong.wezterm", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"st", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"st-256color", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"cool-retro-term", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"deepin-terminal", PasteKeys::CtrlShiftV, false},
    TerminalKeys{u"foot", PasteKeys::CtrlShiftV, false},
    // Windows: the console host, PuTTY and mintty (Git Bash, Cygwin).
    TerminalKeys{u"consolewindowclass", PasteKeys::ShiftInsert, false},
    TerminalKeys{u"putty", PasteKeys::ShiftInsert, false},
    TerminalKeys{u"mintty", PasteKeys::ShiftInsert, false},
    TerminalKeys{u"cascadia_hosting_window_class", PasteKeys::CtrlShiftV, false},
};

const TerminalKeys *terminalOf(const QString &windowClass)
{
    // The whole name has to match, so " XTerm" becomes "xterm" and finds its row, while
    // "xterm-dev" finds none.
    const QString name = windowClass.trimmed().toLower();
    for (const TerminalKeys &terminal : terminals) {
        if (name == QStringView(terminal.windowClass.data(), qsizetype(terminal.windowClass.size())))
            return &terminal;
    }
    // Also the result for an empty class, since no row has an empty name.
    return nullptr;
}
}

PasteKeys pasteKeysForWindowClass(const QString &windowClass)
{
    const TerminalKeys *terminal = terminalOf(windowClass);
    return terminal ? terminal->keys : PasteKeys::CtrlV;
}

bool pastesPrimarySelection(const QString &windowClass)
{
    const TerminalKeys *terminal = terminalOf(windowClass);
    return terminal && terminal->primarySelection;
}
PasteWatch::PasteWatch(std::function<void(Outcome)> tell)
    : m_tell(std::make_shared<std::function<void(Outcome)>>(std::move(tell)))
{
}

PasteWatch::~PasteWatch()
{
    // A queued call may outlive this object; it then finds the holder empty and does nothing.
    stopTelling();
}

void PasteWatch::stopTelling()
{
    *m_tell = nullptr;
}

void PasteWatch::tellLater(Outcome outcome)
{
    // Set before the call is queued, so a second outcome arriving in the same turn is dropped:
    // Taken then Replaced tells only Taken.
    if (m_told)
        return;
    m_told = true;
    // The lambda captures the shared holder rather than this, which may be destroyed before the
    // event loop runs it. With the application object as context, it runs on that object's thread;
    // the holder has no lock, so stopTelling belongs on the same thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [tell = m_tell, outcome] {
            // Copied: the telling may end this watch.
            if (const std::function<void(Outcome)> told = *tell)
                told(outcome);
        },
        Qt::QueuedConnection);
}
}
