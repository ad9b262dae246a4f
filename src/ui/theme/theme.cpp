/*
 * Fills a property map with the colour roles generated from the seed, once, when the theme is
 * made.
 */
#include "theme/theme.h"

#include "theme/materialscheme.h"

namespace lumarquill
{
Theme::Theme(QObject *parent)
    : QObject(parent)
    , m_colors(new QQmlPropertyMap(this))
{
    for (const theme::ColorRole &role : theme::lightTonalSpotScheme(seed().rgba()))
        m_colors->insert(QString::fromLatin1(role.name.data(), static_cast<qsizetype>(role.name.size())),
                         QColor::fromRgba(role.argb));
    // Comes after the inserts: a frozen map takes no new keys.
    m_colors->freeze();
}
}
