#pragma once

#include "platform/windowpaster.h"

struct _XDisplay;

namespace lumarquill
{
// Pastes on X11 through the XTest extension: the keys are pressed as if on the keyboard, so they go to the window
// with the keyboard focus. Uses the application's own connection to the X server, so the keys follow, in order,
// whatever the application asked of the server before (the picker hidden, the focus given back).
class XTestPaster : public WindowPaster
{
public:
    explicit XTestPaster(_XDisplay *display);

    [[nodiscard]] Availability availability() const override;
    [[nodiscard]] std::optional<Target> focusedWindow() override;
    bool press(PasteKeys keys) override;

private:
    _XDisplay *m_display;
    bool m_hasXTest = false;
};
}
