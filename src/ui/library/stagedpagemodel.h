#pragma once

#include "store/promptlistmodel.h"

#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace lumarquill
{
// The page's rows as the cards show them. Follows the store's page model row by row, in order from the top, and
// hands the event loop back once a turn has taken its share of time: a card is made or bound to its new prompt
// in a few milliseconds (its whole content is laid out), so a page of ten long prompts would otherwise keep the
// window from drawing and from the keyboard for a long moment when the library comes in and on every keystroke
// of a search. Rows past the end of a shorter page go at once. On a fast machine the whole page is usually done
// in the turn that changed it.
class StagedPageModel : public PromptListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QAbstractItemModel *source READ source WRITE setSource NOTIFY sourceChanged)

public:
    // How long one turn of the event loop goes on binding rows before it lets the window draw and take input;
    // every turn binds one row at least.
    static constexpr int defaultTurnBudgetMs = 4;

    explicit StagedPageModel(QObject *parent = nullptr);

    void setTurnBudget(int milliseconds) { m_turnBudgetMs = milliseconds; }

    [[nodiscard]] QAbstractItemModel *source() const { return m_source; }
    void setSource(QAbstractItemModel *source);
    // Whether every row shows what the source holds.
    [[nodiscard]] bool isCaughtUp() const;

signals:
    void sourceChanged();

private:
    void follow();

    QPointer<PromptListModel> m_source;
    QTimer m_nextTurn;
    int m_turnBudgetMs = defaultTurnBudgetMs;
};
}
