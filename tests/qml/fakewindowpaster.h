#pragma once

#include "platform/globalshortcut.h"
#include "platform/windowpaster.h"

#include <QList>

// Another program's window in memory: the window class it has (none: no window, or one of ours has the focus),
// the paste keys pressed in it, and, where reads can be known, its taking of the prompt (or another program's copy)
// told when a test says so.
class FakeWindowPaster : public lumarquill::WindowPaster
{
public:
    using Tell = std::function<void(lumarquill::PasteWatch::Outcome)>;

    Availability availability() const override { return why; }
    std::optional<Target> focusedWindow() override
    {
        if (!windowClass || (desktop && !desktop->focusedWindow().isOtherProgram()))
            return std::nullopt;
        return Target { *windowClass, lumarquill::pasteKeysForWindowClass(*windowClass) };
    }
    bool press(lumarquill::PasteKeys keys) override
    {
        pressed << keys;
        return true;
    }
    std::unique_ptr<lumarquill::PasteWatch> watchPaste(const QString &, Tell tell) override
    {
        if (!knowsReads)
            return nullptr;
        m_watching = std::make_shared<Tell>(std::move(tell));
        return std::make_unique<Watch>(m_watching);
    }

    // What the newest paste's watch tells, if it is still watching; false when none is.
    bool tell(lumarquill::PasteWatch::Outcome outcome)
    {
        const std::shared_ptr<Tell> watching = m_watching;
        if (!watching || !*watching)
            return false;
        const Tell told = *watching;
        told(outcome);
        return true;
    }
    [[nodiscard]] bool watching() const { return m_watching && *m_watching; }

    Availability why = Availability::Available;
    std::optional<QString> windowClass;
    // Where the focus is, when the test follows it: the window has windowClass only while it has the focus.
    const lumarquill::GlobalShortcut *desktop = nullptr;
    QList<lumarquill::PasteKeys> pressed;
    bool knowsReads = true;

private:
    struct Watch : lumarquill::PasteWatch {
        // Told by the test itself, at once, through tell().
        explicit Watch(std::shared_ptr<Tell> tell) : PasteWatch({}), m_tell(std::move(tell)) { }
        ~Watch() override { *m_tell = nullptr; }
        std::shared_ptr<Tell> m_tell;
    };
    std::shared_ptr<Tell> m_watching;
};
