#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include "stagedturns.h"

#include <QtQml/qqmlregistration.h>

namespace lumarquill
{
// The tag bar's chips as a list model that follows the library's tag list a few chips per turn of the event loop
// (see StagedPageModel): a library with a couple of hundred tags would otherwise make all of their chips in the
// one turn that also shows the library. Roles: "tag", and "tagSelected", whether the tag is among the selected
// ones; only the chips whose selection changed hear of a new selection, not all of them on every keystroke.
class StagedTagModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QStringList source READ source WRITE setSource NOTIFY sourceChanged)
    // The window the rows show in: each further step waits for its next frame.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QStringList selected READ selected WRITE setSelected NOTIFY selectedChanged)

public:
    enum Role {
        TagRole = Qt::DisplayRole,
        SelectedRole = Qt::UserRole + 1,
    };

    static constexpr int defaultTurnBudgetMs = 4;

    explicit StagedTagModel(QObject *parent = nullptr);

    [[nodiscard]] QStringList source() const { return m_source; }
    void setSource(const QStringList &source);
    [[nodiscard]] QStringList selected() const { return m_selected; }
    void setSelected(const QStringList &selected);
    void setTurnBudget(int milliseconds) { m_turnBudgetMs = milliseconds; }
    [[nodiscard]] QQuickWindow *window() const { return m_nextTurn.window(); }
    void setWindow(QQuickWindow *window);
    [[nodiscard]] const QStringList &tags() const { return m_tags; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();
    void windowChanged();
    void selectedChanged();

private:
    void follow();

    QStringList m_source;
    QStringList m_tags; // what the chips show
    QStringList m_selected;
    StagedTurns m_nextTurn{[this] { follow(); }};
    int m_turnBudgetMs = defaultTurnBudgetMs;
};
}
