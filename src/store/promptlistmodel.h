#pragma once

#include "model/prompt.h"

#include <QAbstractListModel>
#include <QList>

namespace lumarquill
{
// The prompts of the current page as a list model for QML. Rows whose prompt merely changed (a favourite
// toggled) are updated in place, so the cards on screen stay; a different set of prompts resets the model.
class PromptListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PromptIdRole, // the same id under a name a QML delegate can declare ("id" is reserved there)
        TitleRole,
        ContentRole,
        TagsRole,
        CreatedAtRole, // time stamp text
        UpdatedAtRole, // time stamp text, empty when the prompt has none
        FavoriteRole,
        DateTextRole, // the card's date: updatedAt, else createdAt, as "yyyy-MM-dd HH:mm"
        PromptRole, // the record itself, which the card's actions work on
    };

    using QAbstractListModel::QAbstractListModel;

    void setPrompts(const QList<Prompt> &prompts);
    [[nodiscard]] const QList<Prompt> &prompts() const { return m_prompts; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QList<Prompt> m_prompts;
};
}
