#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

namespace lumarquill
{
// Brings a view's copy of a list up to the list it follows, one row after the other from the top, for as long
// as a turn of the event loop may take: the rows that differ are bound (or added at the end) by bind(row), one
// at least. Returns whether every row is done; if not, the caller goes on in the next turn. Rows past the end of
// the target are the caller's to drop first (that is quick).
template<typename IsSame, typename Bind>
bool followRows(qsizetype targetSize, IsSame isSame, Bind bind, int turnBudgetMs)
{
    QElapsedTimer turn;
    turn.start();
    bool bound = false;
    for (qsizetype row = 0; row < targetSize; ++row) {
        if (isSame(row))
            continue;
        if (bound && turn.elapsed() >= turnBudgetMs)
            return false;
        bind(row);
        bound = true;
    }
    return true;
}
}
