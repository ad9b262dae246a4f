/*
 * Runs incubation from a zero-interval single-shot timer that is started again while objects
 * remain, so the event loop turns between slices and the timer rests once nothing is left.
 */
#include "slicedincubation.h"

namespace lumarquill
{
SlicedIncubation::SlicedIncubation(QObject *parent)
    : QObject(parent)
{
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &SlicedIncubation::slice);
}

void SlicedIncubation::incubatingObjectCountChanged(int count)
{
    if (count > 0 && !m_next.isActive())
        m_next.start();
}

void SlicedIncubation::slice()
{
    incubateFor(sliceMs);
    if (incubatingObjectCount() > 0)
        m_next.start();
}
}
