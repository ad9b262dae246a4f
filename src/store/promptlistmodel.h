#pragma once

#include "model/prompt.h"

#include <QAbstractListModel>
#include <QList>

namespace lumarquill
{
// The prompts of the current page as a list model for QML. Rows whose prompt merely changed (a favourite
// toggled) are updated in place. A different set of prompts takes over the rows there are (and rows are added or
// removed for the rest), so the cards on screen are bound to their new prompts instead of being built again,
// which would hold the window up on every keystroke of a search; replaced() tells it.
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

signals:
    // The rows show a different set of prompts: another page, search or filter.
    void replaced();
    // setPrompts is done: the rows hold the page given, whatever changed.
    void applied();

protected:
    // One row at a time, for a model that follows another one a few rows at a time.
    void setRow(qsizetype row, const Prompt &prompt);
    void appendRow(const Prompt &prompt);
    void truncate(qsizetype count);

private:
    void replaceRows(const QList<Prompt> &prompts);

    QList<Prompt> m_prompts;
};
}
