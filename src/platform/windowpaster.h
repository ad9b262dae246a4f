#pragma once

#include <QString>

#include <functional>
#include <memory>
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

// Watches one paste's prompt on the clipboard until the window it went to has taken it. Ends with its
// destruction; tells nothing after that.
class PasteWatch
{
public:
    enum class Outcome {
        Taken, // the window read the prompt's text from this program (its request was served)
        Replaced, // another program took the clipboard over first
    };
    virtual ~PasteWatch();

protected:
    explicit PasteWatch(std::function<void(Outcome)> tell);
    // Tells the first outcome only, on a later turn of the event loop (the telling may end this watch).
    void tellLater(Outcome outcome);
    [[nodiscard]] bool told() const { return m_told; }
    // From here on nothing is told, not even an outcome already on its way.
    void stopTelling();

private:
    std::shared_ptr<std::function<void(Outcome)>> m_tell;
    bool m_told = false;
};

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
    // Before the keys are pressed, with text already on the clipboard: watches for the window focusedWindow()
    // found to read it from the clipboard (or from X11's primary selection), and for another program to take the
    // clipboard over, and tells the first of these once, on a later turn of the event loop. Null where that
    // cannot be known: the text then stays on the clipboard.
    [[nodiscard]] virtual std::unique_ptr<PasteWatch> watchPaste(const QString &text, std::function<void(PasteWatch::Outcome)> tell)
    {
        Q_UNUSED(text)
        Q_UNUSED(tell)
        return nullptr;
    }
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
