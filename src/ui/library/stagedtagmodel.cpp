#include "stagedtagmodel.h"

#include "stagedrows.h"

namespace lumarquill
{
StagedTagModel::StagedTagModel(QObject *parent)
    : QAbstractListModel(parent)
{
    m_nextTurn.setSingleShot(true);
    m_nextTurn.setInterval(0);
    connect(&m_nextTurn, &QTimer::timeout, this, &StagedTagModel::follow);
}

void StagedTagModel::setSource(const QStringList &source)
{
    if (source == m_source)
        return;
    m_source = source;
    follow();
    emit sourceChanged();
}

void StagedTagModel::follow()
{
    if (m_tags.size() > m_source.size()) {
        beginRemoveRows({}, int(m_source.size()), int(m_tags.size() - 1));
        m_tags.resize(m_source.size());
        endRemoveRows();
    }
    const bool done = followRows(
        m_source.size(), [this](qsizetype row) { return row < m_tags.size() && m_tags[row] == m_source[row]; },
        [this](qsizetype row) {
            if (row < m_tags.size()) {
                m_tags[row] = m_source[row];
                emit dataChanged(index(int(row)), index(int(row)));
                return;
            }
            beginInsertRows({}, int(row), int(row));
            m_tags.append(m_source[row]);
            endInsertRows();
        },
        m_turnBudgetMs);
    if (done)
        m_nextTurn.stop();
    else
        m_nextTurn.start();
}

int StagedTagModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tags.size());
}

QVariant StagedTagModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || (role != Qt::DisplayRole))
        return {};
    return m_tags[index.row()];
}

QHash<int, QByteArray> StagedTagModel::roleNames() const
{
    return {{Qt::DisplayRole, QByteArrayLiteral("tag")}};
}
}
