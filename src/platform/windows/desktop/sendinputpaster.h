#pragma once

#include "platform/windowpaster.h"

namespace lumarquill
{
// Pastes on Windows through SendInput: the keys are pressed as if on the keyboard, so they go to the foreground
// window. Terminals are told by their window class name. The window's process has taken the prompt once it asked
// for the clipboard's text, which the watch then renders for it.
class SendInputPaster : public WindowPaster
{
public:
    [[nodiscard]] Availability availability() const override { return Availability::Available; }
    [[nodiscard]] std::optional<Target> focusedWindow() override;
    bool press(PasteKeys keys) override;
    [[nodiscard]] std::unique_ptr<PasteWatch> watchPaste(const QString &text, std::function<void(PasteWatch::Outcome)> tell) override;

private:
    // The process of the window focusedWindow() found.
    unsigned long m_targetProcess = 0;
};
}
