/*
 * Keeps m_tags, the rows that views see, as a copy of m_source brought up to date in steps, and
 * answers the selected role from m_selected. follow() cuts surplus rows, then replaces or appends
 * until done or out of its turn budget, leaving the rest to m_nextTurn. Between turns m_tags can
 * mix old and new tags, so the row methods read it and not m_source.
 */
#include "stagedtagmodel.h"

#include "stagedrows.h"

#include <utility>

namespace lumarquill
{
StagedTagModel::StagedTagModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void StagedTagModel::setSource(const QStringList &source)
{
    if (source == m_source)
        return;
    m_source = source;
    follow();
    emit sourceChanged();
}

void StagedTagModel::setSelected(const QStringList &selected)
{
    if (selected == m_selected)
        return;
    // The old selection is kept for comparison: going from {a, b} to {b, c} signals the rows of a
    // and c, but not b.
    const QStringList before = std::exchange(m_selected, selected);
    for (qsizetype row = 0; row < m_tags.size(); ++row) {
        if (before.contains(m_tags[row]) != m_selected.contains(m_tags[row]))
            emit dataChanged(index(int(row)), index(int(row)), {SelectedRole});
    }
    emit selectedChanged();
}

void StagedTagModel::setWindow(QQuickWindow *window)
{
    if (window == m_nextTurn.window())
        return;
    m_nextTurn.setWindow(window);
    emit windowChanged();
}

void StagedTagModel::follow()
{
    if (m_tags.size() > m_source.size()) {
        // The last row is inclusive: going from 5 tags to 3 removes rows 3 to 4.
        beginRemoveRows({}, int(m_source.size()), int(m_tags.size() - 1));
        m_tags.resize(m_source.size());
        endRemoveRows();
    }
    const bool done = followRows(
        m_source.size(), [this](qsizetype row) { return row < m_tags.size() && m_tags[row] == m_source[row]; },
        [this](qsizetype row) {
            if (row < m_tags.size()) {
                m_tags[row] = m_source[row];
                // Without a role list this covers every role, as the new tag may also differ in
                // being selected.
                emit dataChanged(index(int(row)), index(int(row)));
                return;
            }
            // Rows are filled from the top, so row equals m_tags.size() here and the append
            // matches the announced position.
            beginInsertRows({}, int(row), int(row));
            m_tags.append(m_source[row]);
            endInsertRows();
        },
        m_turnBudgetMs);
    if (done)
        m_nextTurn.cancel();
    else
        m_nextTurn.request();
}

int StagedTagModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tags.size());
}

QVariant StagedTagModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case TagRole:
        return m_tags[index.row()];
    case SelectedRole:
        return m_selected.contains(m_tags[index.row()]);
    default:
        return {};
    }
}

QHash<int, QByteArray> StagedTagModel::roleNames() const
{
    return {{TagRole, QByteArrayLiteral("tag")}, {SelectedRole, QByteArrayLiteral("tagSelected")}};
}
}
