/*
 * Keeps the last preference it was given and signals only real changes, after storing them.
 */
#include "platform/desktopcolorscheme.h"

namespace lumarquill
{
DesktopColorScheme::DesktopColorScheme(QObject *parent) : QObject(parent)
{ }

void DesktopColorScheme::setPreference(Preference preference)
{
    if (preference == m_preference)
        return;
    m_preference = preference;
    Q_EMIT preferenceChanged();
}
}
