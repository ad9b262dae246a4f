#pragma once

#include "pickerresultsmodel.h"

#include "platform/globalshortcut.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <optional>

namespace lumarquill
{
class Clipboard;
class PickerPaste;
class PromptStore;

namespace picker
{
class PickerSearch;
class TemplateValues;
class UsageStore;
}

// The quick picker's behaviour: the query and its results, the selection, the step back with Escape, and the
// copy (the use recorded, the picker hidden, the focus given back, then a paste there or a short confirmation). The window shows
// it and forwards keys; it is created once and only shown and hidden.
class PickerController : public QObject
{
    Q_OBJECT

    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(lumarquill::PickerResultsModel *results READ results CONSTANT)
    Q_PROPERTY(int totalMatched READ totalMatched NOTIFY resultsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentIndexChanged)
    // The content whose placeholders are being filled; empty while the list shows.
    Q_PROPERTY(QString fillContent READ fillContent NOTIFY fillContentChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    // The newest query's results have not arrived yet; the list still shows an older query's.
    Q_PROPERTY(bool pending READ isPending NOTIFY resultsChanged)
    // The window's corners are rounded only where a compositor shows what lies behind them; without one they
    // would come out black. Asked again at every opening.
    Q_PROPERTY(bool roundedCorners READ roundedCorners NOTIFY shownChanged)

public:
    // How the picker was opened, as reported with its opening.
    static constexpr auto fromShortcut = "global_shortcut";
    static constexpr auto fromTray = "tray";
    static constexpr auto fromWindow = "keyboard";
    static constexpr auto fromCommand = "command"; // lumarquill --picker

    struct Dependencies {
        PromptStore *store = nullptr;
        picker::UsageStore *usage = nullptr;
        picker::TemplateValues *values = nullptr; // keeps the values of a completed fill; may be null
        Clipboard *clipboard = nullptr;
        GlobalShortcut *shortcut = nullptr; // gives the focus back after a copy; may be null
        PickerPaste *paste = nullptr; // pastes into the window that had the focus, when chosen; may be null
        std::function<bool()> isChinese;
        std::function<QDateTime()> now; // the clock the use is recorded with; the system's when empty
        std::function<bool()> composited = {}; // whether the desktop composites; yes when empty
    };

    explicit PickerController(Dependencies dependencies, QObject *parent = nullptr);
    ~PickerController() override;

    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] PickerResultsModel *results() const { return m_results; }
    [[nodiscard]] int totalMatched() const { return m_totalMatched; }
    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    [[nodiscard]] QString currentTitle() const;
    [[nodiscard]] QString fillContent() const { return m_fillContent; }
    [[nodiscard]] bool isShown() const { return m_shown; }
    [[nodiscard]] bool isPending() const { return m_firstSearchHeld || m_listedSerial != m_serial; }
    [[nodiscard]] bool roundedCorners() const { return m_roundedCorners; }

    // Shows the picker with an empty query (the most used prompts first). source: fromShortcut, fromTray,
    // fromWindow or fromCommand.
    Q_INVOKABLE void open(const QString &source);
    // Moves the selection by a number of rows, stopping at the ends.
    Q_INVOKABLE void move(int rows);
    // Enter on the selected prompt: copies its content, or opens its placeholders' fields when it has any.
    // raw (Ctrl+Enter): copies the content unchanged in any case. Pressed before the newest query's results
    // are in, it waits for them and takes their first row: a fast typist gets what they typed for.
    Q_INVOKABLE void choose(int index, bool raw);
    // Enter in the fields: copies the text the fill form made.
    // values: what was typed in the fields, in their order; kept once the copy succeeded.
    Q_INVOKABLE void copyFilled(const QString &text, const QStringList &values = {});
    // Escape: from the fields back to the list, from the list out of sight.
    Q_INVOKABLE void back();
    // Out of sight at once, whatever step it is at (the main window is closing).
    Q_INVOKABLE void dismiss();
    // Where the window goes: centred on the screen that has the pointer.
    Q_INVOKABLE QPoint placement(int width, int height) const;
    // The picker's window has put a frame on screen.
    void framePresented();
    // The picker's window, which tells an opening from inside it (the same opening) from one elsewhere.
    // It also dismisses the picker once the focus, having reached it, goes anywhere else.
    void setWindow(QWindow *window);

    // The copy itself, for callers that wait for its end. rank: the prompt's place in the list, from 1.
    QCoro::Task<> copyFlow(QString id, int rank, QString text, bool filled, QStringList names = {}, QStringList values = {});

Q_SIGNALS:
    void queryChanged();
    void resultsChanged();
    void currentIndexChanged();
    void fillContentChanged();
    void shownChanged();
    // Opened anew while it stayed on screen behind another window: it comes to the front and takes the focus.
    void raiseRequested();
    // An opening was asked for; emitted before any of its work is done (the start of its timing).
    void openRequested(const QString &source);
    // A short confirmation (or failure) to show beside where the picker was.
    void toastRequested(const QString &text);

private:
    void takeResults(quint64 serial, const picker::PickerResults &results);
    void setShown(bool shown);
    // The window the focus goes back to after an opening from source.
    [[nodiscard]] GlobalShortcut::FocusedWindow focusBefore(const QString &source) const;
    // Out of sight; gives the opening's window, which the picker forgets.
    GlobalShortcut::FocusedWindow hide();
    void leaveFields();
    // Clicking anywhere else, into another program or the library window, leaves it, as a pop-up would; a window
    // of its own (whose transient parent it is) keeps it.
    void focusMoved(QWindow *focus);
    // Asks for the results of the current query; resultsReady of the newest serial answers.
    void search();
    // The first search builds the index: for a large library seconds of work on every processor, which would
    // hold up the window's first frame. On the first opening it waits for that frame (framePresented), for
    // firstSearchWaitMs at most, or until the first key is typed.
    static constexpr int firstSearchWaitMs = 300;
    void holdFirstSearch();
    [[nodiscard]] bool chinese() const { return m_dependencies.isChinese && m_dependencies.isChinese(); }

    Dependencies m_dependencies;
    picker::PickerSearch *m_search = nullptr;
    PickerResultsModel *m_results = nullptr;
    QString m_query;
    quint64 m_serial = 0; // of the newest query
    quint64 m_listedSerial = 0; // of the query whose results are listed
    int m_totalMatched = 0;
    int m_currentIndex = -1;
    QString m_fillContent;
    QString m_fillId; // the prompt whose placeholders are being filled
    int m_fillRank = 0;
    bool m_shown = false;
    QPointer<QWindow> m_window;
    bool m_hadFocus = false; // in this opening: until then the focus is still on its way, not gone
    quint64 m_opening = 0; // counts the openings, so a copy knows whether its own is still on screen
    // The window the current opening was opened over: the focus goes back there, and a paste goes there when it
    // is another program's. Every ending forgets it.
    GlobalShortcut::FocusedWindow m_returnTo;
    bool m_roundedCorners = true;
    bool m_searchedOnce = false;
    bool m_firstSearchHeld = false;
    QTimer m_firstSearchWait;
    std::optional<bool> m_chooseWhenListed; // Enter pressed while pending: raw or not
};
}
