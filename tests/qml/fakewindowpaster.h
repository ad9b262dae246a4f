#pragma once

#include "platform/globalshortcut.h"
#include "platform/windowpaster.h"

#include <QList>

// Another program's window in memory: the window class it has (none: no window, or one of ours has the focus) and
// the paste keys pressed in it.
class FakeWindowPaster : public lumarquill::WindowPaster
{
public:
    Availability availability() const override { return why; }
    std::optional<Target> focusedWindow() override
    {
        if (!windowClass || (desktop && !desktop->focusedWindow().isOtherProgram()))
            return std::nullopt;
        return Target{*windowClass, lumarquill::pasteKeysForWindowClass(*windowClass)};
    }
    bool press(lumarquill::PasteKeys keys) override
    {
        pressed << keys;
        return true;
    }

    Availability why = Availability::Available;
    std::optional<QString> windowClass;
    // Where the focus is, when the test follows it: the window has windowClass only while it has the focus.
    const lumarquill::GlobalShortcut *desktop = nullptr;
    QList<lumarquill::PasteKeys> pressed;
};
