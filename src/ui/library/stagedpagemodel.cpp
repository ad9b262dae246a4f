/*
 * Copies another PromptListModel's rows into this one in steps. A new source, or the source's
 * applied signal, runs follow(), which drops surplus rows, rebinds differing ones within the turn
 * budget and has m_nextTurn call it again if some remain. Each call compares from the top, so no
 * position is kept between turns and a source that changes midway is picked up.
 */
#include "stagedpagemodel.h"

#include "stagedrows.h"

namespace lumarquill
{
StagedPageModel::StagedPageModel(QObject *parent)
    : PromptListModel(parent)
{
}

void StagedPageModel::setSource(QAbstractItemModel *source)
{
    // A model of another type casts to null, and follow() then empties the rows.
    auto *model = qobject_cast<PromptListModel *>(source);
    if (model == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = model;
    if (m_source)
        connect(m_source, &PromptListModel::applied, this, &StagedPageModel::follow);
    follow();
    emit sourceChanged();
}

bool StagedPageModel::isCaughtUp() const
{
    const QList<Prompt> target = m_source ? m_source->prompts() : QList<Prompt>();
    if (target.size() != prompts().size())
        return false;
    for (qsizetype row = 0; row < target.size(); ++row) {
        if (!showsAt(target, row))
            return false;
    }
    return true;
}

void StagedPageModel::setWindow(QQuickWindow *window)
{
    if (window == m_nextTurn.window())
        return;
    m_nextTurn.setWindow(window);
    emit windowChanged();
}

void StagedPageModel::follow()
{
    const QList<Prompt> target = m_source ? m_source->prompts() : QList<Prompt>();
    truncate(target.size());
    const bool done = followRows(
        target.size(), [&](qsizetype row) { return showsAt(target, row); },
        [&](qsizetype row) {
            if (row < prompts().size())
                setRow(row, target[row]);
            else
                appendRow(target[row]);
        },
        m_turnBudgetMs);
    // Drops a step still waiting from an earlier, unfinished turn.
    if (done)
        m_nextTurn.cancel();
    else
        m_nextTurn.request();
}
}
