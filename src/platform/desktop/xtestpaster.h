#pragma once

#include "platform/windowpaster.h"

#include <QList>

struct _XDisplay;
struct xcb_connection_t;

namespace lumarquill
{
// Pastes on X11 through the XTest extension: the keys are pressed as if on the keyboard, so they go to the window
// with the keyboard focus. Uses the application's own connection to the X server, so the keys follow, in order,
// whatever the application asked of the server before (the picker hidden, the focus given back). Knows when the
// window pasted into has read the clipboard from the requests Qt's connection receives.
class XTestPaster : public WindowPaster
{
public:
    XTestPaster(_XDisplay *display, xcb_connection_t *connection);

    [[nodiscard]] Availability availability() const override;
    [[nodiscard]] std::optional<Target> focusedWindow() override;
    bool press(PasteKeys keys) override;
    [[nodiscard]] std::unique_ptr<PasteWatch> watchPaste(const QString &text, std::function<void(PasteWatch::Outcome)> tell) override;

    struct Atoms {
        quint32 clipboard = 0;
        quint32 utf8String = 0;
        quint32 text = 0;
        quint32 textPlain = 0;
    };

private:
    _XDisplay *m_display;
    xcb_connection_t *m_connection;
    bool m_hasXTest = false;
    Atoms m_atoms;
    // The window with the focus that focusedWindow() found, and the one of it or its ancestors with the class.
    QList<quint32> m_targetWindows;
    bool m_targetPastesPrimary = false;
};
}
