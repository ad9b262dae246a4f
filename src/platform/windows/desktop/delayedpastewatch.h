#pragma once

#include "platform/windowpaster.h"

#include <memory>

namespace lumarquill
{
// Holds a paste's text on the Windows clipboard itself, rendered only when a program asks for it (delayed
// rendering): the window pasted into has taken the prompt once its own process asked. A reading by another
// process (a clipboard viewer) is served too, but is not the paste; the prompt is marked as not for clipboard
// history and monitors, which then leave it alone. Another program emptying the clipboard takes it over. Ended,
// the text stays on the clipboard, rendered.
class DelayedPasteWatch : public PasteWatch
{
public:
    // Null when the clipboard could not be taken (another program holds it open).
    [[nodiscard]] static std::unique_ptr<DelayedPasteWatch> start(
        const QString &text, unsigned long targetProcess, std::function<void(Outcome)> tell);
    ~DelayedPasteWatch() override;

private:
    struct Window;
    DelayedPasteWatch(const QString &text, unsigned long targetProcess, std::function<void(Outcome)> tell);
    bool render() const;

    std::unique_ptr<Window> m_window;
    QString m_text;
    unsigned long m_targetProcess;
    bool m_rendered = false;
};
}
