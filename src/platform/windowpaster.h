#pragma once

#include <QString>

#include <optional>

namespace lumarquill
{
// The keys that paste the clipboard in a window.
enum class PasteKeys {
    CtrlV, // almost every program
    CtrlShiftV, // terminals, where Ctrl+V goes to the program running inside
    ShiftInsert, // terminals that paste the primary selection with it (xterm, rxvt) or have no other key for it
};

// The paste keys of a window, told by its window class (X11's WM_CLASS class or instance name, a Windows window
// class name), compared without regard to case.
[[nodiscard]] PasteKeys pasteKeysForWindowClass(const QString &windowClass);
// Whether those keys paste X11's primary selection rather than the clipboard, which then has to hold the text too.
[[nodiscard]] bool pastesPrimarySelection(const QString &windowClass);

// Pastes into another program's window by pressing its paste keys as if on the keyboard.
class WindowPaster
{
public:
    enum class Availability {
        Available,
        Wayland, // Wayland lets no program press keys in another's window
        UnsupportedDisplay, // no way to press keys here (the offscreen platform, an X server without XTest)
    };
    // The window with the keyboard focus, when it is another program's.
    struct Target {
        QString windowClass;
        PasteKeys keys = PasteKeys::CtrlV;
    };

    virtual ~WindowPaster() = default;

    [[nodiscard]] virtual Availability availability() const = 0;
    // The window that has the keyboard focus now; nothing when no window has it or it is one of ours.
    [[nodiscard]] virtual std::optional<Target> focusedWindow() = 0;
    // Presses and releases the keys in the window with the focus. False when they could not be sent.
    virtual bool press(PasteKeys keys) = 0;
};

// A display where nothing can be pasted into other windows.
class NoWindowPaster : public WindowPaster
{
public:
    explicit NoWindowPaster(Availability why)
        : m_why(why)
    {
    }
    [[nodiscard]] Availability availability() const override { return m_why; }
    [[nodiscard]] std::optional<Target> focusedWindow() override { return std::nullopt; }
    bool press(PasteKeys) override { return false; }

private:
    Availability m_why;
};
}
