#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace lumarquill::windowgeometry
{
// One connected screen: its name and the part of it a window may use (without panels and docks), in the
// desktop's logical coordinates.
struct ScreenArea {
    QString name;
    QRect available;
};

// Where the window was when it was last closed: its normal (not maximised) rectangle, whether it was
// maximised, and the screen it was on.
struct Saved {
    QRect geometry;
    bool maximized = false;
    QString screen;
};

struct Placement {
    QRect geometry; // the normal rectangle; a maximised window returns to it
    bool maximized = false;
    QString screen;
    QSize minimumSize; // the wished minimum, made smaller where the screen is smaller
};

// Where the window opens. screens: the connected screens, the primary one first. Without a usable saved
// rectangle the window takes its preferred size, shrunk to fit the primary screen with room for its frame,
// centred there. A saved rectangle comes back on its own screen if that is still connected, shrunk to that
// screen (with room for the frame, like a first window) where it no longer fits and moved inside it where it
// stood partly off it; on a screen that is gone it is fitted to the primary screen that way and centred there. The result never exceeds the chosen screen's available area.
Placement place(const QList<ScreenArea> &screens, const std::optional<Saved> &saved, QSize preferred, QSize minimum);

// The settings text of a rectangle, "x,y,width,height", and back; nothing for text that is not four whole
// numbers with a positive width and height.
QString toText(const QRect &rect);
std::optional<QRect> rectFromText(const QString &text);
}
