#pragma once

#include "stagedturns.h"
#include "store/promptlistmodel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace lumarquill
{
// The page's rows as the cards show them. Follows the store's page model row by row, in order from the top, and
// hands the event loop back once a turn has taken its share of time, going on after the window's next frame: a
// card is bound to its new prompt in a few milliseconds (its whole content is laid out again), so a page of ten
// long prompts would otherwise keep the window from drawing and from the keyboard for a long moment on every
// keystroke of a search. (A new row's card is made in the window's idle time, see LibraryPage.) Rows past the end
// of a shorter page go at once. On a fast machine the whole page is usually done in the turn that changed it.
class StagedPageModel : public PromptListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QAbstractItemModel *source READ source WRITE setSource NOTIFY sourceChanged)
    // The window the rows show in: each further step waits for its next frame.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    // How long one turn of the event loop goes on binding rows before it lets the window draw and take input;
    // every turn binds one row at least.
    static constexpr int defaultTurnBudgetMs = 4;

    explicit StagedPageModel(QObject *parent = nullptr);

    void setTurnBudget(int milliseconds) { m_turnBudgetMs = milliseconds; }
    [[nodiscard]] QQuickWindow *window() const { return m_nextTurn.window(); }
    void setWindow(QQuickWindow *window);

    [[nodiscard]] QAbstractItemModel *source() const { return m_source; }
    void setSource(QAbstractItemModel *source);
    // Whether every row shows what the source holds.
    [[nodiscard]] bool isCaughtUp() const;

signals:
    void sourceChanged();
    void windowChanged();

private:
    void follow();
    // Whether the row shows the target's prompt at that place.
    [[nodiscard]] bool showsAt(const QList<Prompt> &target, qsizetype row) const
    {
        return row < prompts().size() && target[row].isSharedWith(prompts()[row]);
    }

    QPointer<PromptListModel> m_source;
    StagedTurns m_nextTurn{[this] { follow(); }};
    int m_turnBudgetMs = defaultTurnBudgetMs;
};
}
