#include "windowgeometry.h"

#include <QStringList>

#include <algorithm>

namespace lumarquill::windowgeometry
{
namespace
{
// A first window leaves this share of the screen free around it, for its frame and title bar.
constexpr double firstWindowShare = 0.9;

QRect centred(QSize size, const QRect &area)
{
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(area.center());
    // Odd sizes round towards the top left; never above or left of the area.
    rect.moveTopLeft(QPoint(std::max(rect.left(), area.left()), std::max(rect.top(), area.top())));
    return rect;
}

// Moves rect the least distance that puts it inside area (rect is no larger than area).
QRect pulledInside(QRect rect, const QRect &area)
{
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}
}

Placement place(const QList<ScreenArea> &screens, const std::optional<Saved> &saved, QSize preferred, QSize minimum)
{
    if (screens.isEmpty()) {
        // Nothing is known about the screens: the preferred size, and the platform places it.
        return Placement{.geometry = QRect(QPoint(0, 0), preferred), .maximized = false, .screen = {}, .minimumSize = minimum};
    }
    const ScreenArea *screen = &screens.constFirst();
    const bool usable = saved && saved->geometry.isValid();
    if (usable) {
        const auto same = std::find_if(screens.cbegin(), screens.cend(), [&](const ScreenArea &s) { return s.name == saved->screen; });
        if (same != screens.cend())
            screen = &*same;
    }
    const QRect &area = screen->available;
    Placement placement;
    placement.screen = screen->name;
    placement.minimumSize = minimum.boundedTo(area.size());
    const QSize room(int(area.width() * firstWindowShare), int(area.height() * firstWindowShare));
    if (!usable) {
        placement.geometry = centred(preferred.boundedTo(room).expandedTo(placement.minimumSize), area);
        return placement;
    }
    placement.maximized = saved->maximized;
    // A saved size that still fits is kept to the pixel; one that no longer fits is shrunk like a first window's.
    QSize size = saved->geometry.size();
    if (size.width() > area.width() || size.height() > area.height())
        size = size.boundedTo(room);
    size = size.expandedTo(placement.minimumSize);
    if (screen->name == saved->screen)
        placement.geometry = pulledInside(QRect(saved->geometry.topLeft(), size), area);
    else
        placement.geometry = centred(size, area);
    return placement;
}

QString toText(const QRect &rect)
{
    return QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

std::optional<QRect> rectFromText(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}
}
