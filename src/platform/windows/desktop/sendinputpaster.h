#pragma once

#include "platform/windowpaster.h"

namespace lumarquill
{
// Pastes on Windows through SendInput: the keys are pressed as if on the keyboard, so they go to the foreground
// window. Terminals are told by their window class name.
class SendInputPaster : public WindowPaster
{
public:
    [[nodiscard]] Availability availability() const override { return Availability::Available; }
    [[nodiscard]] std::optional<Target> focusedWindow() override;
    bool press(PasteKeys keys) override;
};
}
