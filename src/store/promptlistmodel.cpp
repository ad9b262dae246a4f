/*
 * Keeps a flat list of prompts and tells attached views of each change to it through Qt's row
 * signals. setPrompts compares the new page with the rows held, then either refreshes single rows
 * through setRow or hands the page to replaceRows. Insertions and removals change m_prompts
 * between the begin and end calls, while dataChanged goes out after the new values are stored,
 * because views may read data() as soon as they hear of it.
 */
#include "store/promptlistmodel.h"

#include "model/carddate.h"

namespace lumarquill
{
void PromptListModel::setPrompts(const QList<Prompt> &prompts)
{
    // Ids are compared position by position, so the same prompts in another order count as a
    // different set. Unequal sizes end the loop before it starts, which keeps m_prompts[row] in
    // range.
    bool sameRows = prompts.size() == m_prompts.size();
    for (qsizetype row = 0; sameRows && row < prompts.size(); ++row)
        sameRows = prompts[row].id() == m_prompts[row].id();
    if (!sameRows) {
        replaceRows(prompts);
        emit replaced();
        emit applied();
        return;
    }
    for (qsizetype row = 0; row < prompts.size(); ++row) {
        if (!prompts[row].isSharedWith(m_prompts[row]))
            setRow(row, prompts[row]);
    }
    emit applied();
}

void PromptListModel::replaceRows(const QList<Prompt> &prompts)
{
    // From 10 rows to 7, rows 7 to 9 are removed and 0 to 6 refreshed; from 7 to 10, rows 0 to 6
    // are refreshed and 7 to 9 inserted.
    const qsizetype kept = std::min(prompts.size(), m_prompts.size());
    if (m_prompts.size() > kept) {
        beginRemoveRows({}, int(kept), int(m_prompts.size() - 1));
        m_prompts.resize(kept);
        endRemoveRows();
    }
    for (qsizetype row = 0; row < kept; ++row)
        m_prompts[row] = prompts[row];
    // With no row kept, the last index would be row -1.
    if (kept > 0)
        emit dataChanged(index(0), index(int(kept - 1)));
    if (prompts.size() > kept) {
        beginInsertRows({}, int(kept), int(prompts.size() - 1));
        m_prompts.append(prompts.sliced(kept));
        endInsertRows();
    }
}

void PromptListModel::setRow(qsizetype row, const Prompt &prompt)
{
    m_prompts[row] = prompt;
    emit dataChanged(index(int(row)), index(int(row)));
}

void PromptListModel::appendRow(const Prompt &prompt)
{
    beginInsertRows({}, int(m_prompts.size()), int(m_prompts.size()));
    m_prompts.append(prompt);
    endInsertRows();
}

void PromptListModel::truncate(qsizetype count)
{
    // Without this, the removed range would end before it begins, as with 5 rows and count 5:
    // first 5, last 4.
    if (count >= m_prompts.size())
        return;
    beginRemoveRows({}, int(count), int(m_prompts.size() - 1));
    m_prompts.resize(count);
    endRemoveRows();
}

int PromptListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_prompts.size());
}

QVariant PromptListModel::data(const QModelIndex &index, int role) const
{
    // Turns away an index of another model or a row past the end, so the lookup below stays in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Prompt &prompt = m_prompts[index.row()];
    switch (role) {
    case IdRole:
    case PromptIdRole:
        return prompt.id();
    case Qt::DisplayRole:
    case TitleRole:
        return prompt.title();
    case ContentRole:
        return prompt.content();
    case TagsRole:
        return prompt.tags();
    case CreatedAtRole:
        return formatTimestamp(prompt.createdAt());
    case UpdatedAtRole:
        return prompt.updatedAt() ? formatTimestamp(*prompt.updatedAt()) : QString();
    case FavoriteRole:
        return prompt.favorite();
    case DateTextRole:
        return formatCardDate(prompt.updatedAt().value_or(prompt.createdAt()).toDateTime());
    case PromptRole:
        return QVariant::fromValue(prompt);
    default:
        return {};
    }
}

QHash<int, QByteArray> PromptListModel::roleNames() const
{
    return {
        {IdRole, QByteArrayLiteral("id")},
        {PromptIdRole, QByteArrayLiteral("promptId")},
        {TitleRole, QByteArrayLiteral("title")},
        {ContentRole, QByteArrayLiteral("content")},
        {TagsRole, QByteArrayLiteral("tags")},
        {CreatedAtRole, QByteArrayLiteral("createdAt")},
        {UpdatedAtRole, QByteArrayLiteral("updatedAt")},
        {FavoriteRole, QByteArrayLiteral("favorite")},
        {DateTextRole, QByteArrayLiteral("dateText")},
        {PromptRole, QByteArrayLiteral("prompt")},
    };
}
}
