#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

// Reading what a window shows from its grabbed image.
namespace windowpixels
{
// The share of the pixels of an area of the image that have exactly the colour given.
inline double shareOfColor(const QImage &image, const QRectF &area, const QColor &color)
{
    const QRect pixels = area.toAlignedRect().intersected(image.rect());
    qsizetype same = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            same += image.pixelColor(x, y).rgb() == color.rgb() ? 1 : 0;
    }
    return pixels.isEmpty() ? 0.0 : double(same) / double(pixels.width() * pixels.height());
}
}
