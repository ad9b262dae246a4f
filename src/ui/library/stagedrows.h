#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>

namespace lumarquill
{
// Brings a view's copy of a list up to the list it follows, one row after the other from the top, for as long
// as a turn of the event loop may take: the rows that differ are bound (or added at the end) by bind(row), one
// at least. A further row is begun only if it would end within the budget, were it as slow as the slowest row
// of this turn: a row that lays out a long text takes several milliseconds, and one begun late would keep the
// window waiting for all of them. Returns whether every row is done; if not, the caller goes on in the next
// turn. Rows past the end of the target are the caller's to drop first (that is quick).
template<typename IsSame, typename Bind>
bool followRows(qsizetype targetSize, IsSame isSame, Bind bind, int turnBudgetMs)
{
    QElapsedTimer turn;
    turn.start();
    const qint64 budgetNs = qint64(turnBudgetMs) * 1000000;
    qint64 slowestNs = -1; // none bound yet
    for (qsizetype row = 0; row < targetSize; ++row) {
        if (isSame(row))
            continue;
        const qint64 startNs = turn.nsecsElapsed();
        if (slowestNs >= 0 && startNs + slowestNs > budgetNs)
            return false;
        bind(row);
        slowestNs = std::max(slowestNs, turn.nsecsElapsed() - startNs);
    }
    return true;
}
}
