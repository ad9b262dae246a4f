#include "pickercontroller.h"

#include "l10n/texts.h"
#include "model/templatevariables.h"
#include "pickerpaste.h"

#include "picker/pickersearch.h"
#include "picker/templatevalues.h"
#include "picker/usagestore.h"
#include "platform/clipboard.h"
#include "platform/globalshortcut.h"
#include "services/analyticsproperties.h"
#include "services/analyticsservice.h"
#include "store/promptstore.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace lumarquill
{
PickerController::PickerController(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_search(new picker::PickerSearch(m_dependencies.store, m_dependencies.usage, this))
    , m_results(new PickerResultsModel(this))
{
    connect(m_search, &picker::PickerSearch::resultsReady, this, &PickerController::takeResults);
    // Nothing is searched before the picker first opens: a library never searched from it costs no index.
    m_firstSearchWait.setSingleShot(true);
    m_firstSearchWait.setInterval(firstSearchWaitMs);
    connect(&m_firstSearchWait, &QTimer::timeout, this, [this] {
        if (m_firstSearchHeld)
            search();
    });
}

PickerController::~PickerController() = default;

void PickerController::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    search();
}

void PickerController::search()
{
    m_firstSearchHeld = false;
    m_firstSearchWait.stop();
    m_searchedOnce = true;
    m_serial = m_search->setQuery(m_query);
    Q_EMIT resultsChanged(); // pending now
}

void PickerController::holdFirstSearch()
{
    m_firstSearchHeld = true;
    m_firstSearchWait.start();
    Q_EMIT resultsChanged(); // pending now
}

void PickerController::framePresented()
{
    if (m_firstSearchHeld)
        search();
}

void PickerController::takeResults(quint64 serial, const picker::PickerResults &results)
{
    // An answer to a query typed over already is dropped; a new answer to the current one (the library or
    // the use changed) keeps the selected prompt selected when it is still listed.
    if (serial != m_serial)
        return;
    const QString selected
        = m_currentIndex >= 0 && m_currentIndex < m_results->hits().size() ? m_results->hits().at(m_currentIndex).promptId : QString();
    const bool sameQuery = m_listedSerial == serial;
    m_listedSerial = serial;
    m_results->setHits(results.hits);
    m_totalMatched = results.totalMatched;
    int next = results.hits.isEmpty() ? -1 : 0;
    if (sameQuery && !selected.isEmpty()) {
        for (qsizetype i = 0; i < results.hits.size(); ++i) {
            if (results.hits.at(i).promptId == selected) {
                next = int(i);
                break;
            }
        }
    }
    Q_EMIT resultsChanged();
    m_currentIndex = -2; // announces the selection again even at the same row: it may be another prompt now
    setCurrentIndex(next);
    if (const std::optional<bool> raw = std::exchange(m_chooseWhenListed, std::nullopt))
        choose(m_currentIndex, *raw);
}

void PickerController::setCurrentIndex(int index)
{
    const int count = int(m_results->hits().size());
    const int clamped = count == 0 ? -1 : std::clamp(index, 0, count - 1);
    if (clamped == m_currentIndex)
        return;
    m_currentIndex = clamped;
    Q_EMIT currentIndexChanged();
}

QString PickerController::currentTitle() const
{
    return m_currentIndex >= 0 && m_currentIndex < m_results->hits().size() ? m_results->hits().at(m_currentIndex).title : QString();
}

void PickerController::open(const QString &source)
{
    Q_EMIT openRequested(source);
    m_chooseWhenListed.reset();
    leaveFields();
    // Searched afresh at every opening, also for an unchanged empty query: the most used come first.
    m_query.clear();
    Q_EMIT queryChanged();
    if (m_searchedOnce)
        search();
    else
        holdFirstSearch();
    const GlobalShortcut::FocusedWindow before = focusBefore(source);
    // Opened again from inside the picker (the desktop may say so before this application has heard it), or
    // while the focus is on its way to it, it stays the same opening with its own window. Left on screen while the
    // person went to the library window (and perhaps on to another program), an opening from there is a new one,
    // over the window it came from; Ctrl+K always comes from the library window.
    const bool inPicker = m_window && (QGuiApplication::focusWindow() == m_window || before.id == quintptr(m_window->winId()));
    const bool again = m_shown && source != QLatin1String(fromWindow) && (!m_window || before.id == 0 || inPicker);
    if (!again) {
        ++m_opening;
        m_returnTo = before;
    }
    if (!m_shown) {
        AnalyticsService::instance().capture(QStringLiteral("quick_picker_opened"), { { QStringLiteral("source"), source } });
        m_roundedCorners = !m_dependencies.composited || m_dependencies.composited();
    } else if (!again) {
        Q_EMIT raiseRequested();
    }
    setShown(true);
}

GlobalShortcut::FocusedWindow PickerController::focusBefore(const QString &source) const
{
    GlobalShortcut *shortcut = m_dependencies.shortcut;
    if (!shortcut)
        return {};
    // The global shortcut noted the window with the focus as its key came in; from elsewhere (the library window,
    // the tray, a command) it is noted now, before the picker takes the focus.
    const GlobalShortcut::FocusedWindow noted
        = source == QLatin1String(fromShortcut) ? shortcut->takeFocusAtActivation() : shortcut->focusedWindow();
    // From the library window the focus goes back there and nothing is pasted, whatever the desktop says.
    if (source == QLatin1String(fromWindow) && !noted.ours)
        return {};
    return noted;
}

GlobalShortcut::FocusedWindow PickerController::hide()
{
    setShown(false);
    return std::exchange(m_returnTo, {});
}

void PickerController::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_hadFocus = false;
    Q_EMIT shownChanged();
}

void PickerController::move(int rows)
{
    if (m_currentIndex < 0)
        return;
    setCurrentIndex(m_currentIndex + rows);
}

void PickerController::choose(int index, bool raw)
{
    if (isPending()) {
        m_chooseWhenListed = raw;
        return;
    }
    if (index < 0 || index >= m_results->hits().size() || !m_dependencies.store)
        return;
    const QString id = m_results->hits().at(index).promptId;
    // The record listed, not the first with its id.
    const std::optional<Prompt> prompt = m_dependencies.store->recordNow(m_results->hits().at(index).prompt);
    if (!prompt)
        return; // deleted since it was listed; the next results leave it out
    setCurrentIndex(index);
    if (!raw && !extractVariables(prompt->content()).isEmpty()) {
        // Held by id and rank: the list may be searched again (the library changed) while the fields show.
        m_fillId = id;
        m_fillRank = index + 1;
        m_fillContent = prompt->content();
        Q_EMIT fillContentChanged();
        return;
    }
    copyFlow(id, index + 1, prompt->content(), false);
}

void PickerController::copyFilled(const QString &text, const QStringList &values)
{
    if (m_fillId.isEmpty())
        return;
    copyFlow(m_fillId, m_fillRank, text, true, extractVariables(m_fillContent), values);
}

void PickerController::back()
{
    if (!m_fillContent.isEmpty()) {
        leaveFields();
        return;
    }
    m_chooseWhenListed.reset();
    const GlobalShortcut::FocusedWindow returnTo = hide();
    // Escape gives the focus back as a copy does.
    if (m_dependencies.shortcut)
        m_dependencies.shortcut->restoreFocus(returnTo);
}

void PickerController::dismiss()
{
    m_chooseWhenListed.reset();
    leaveFields();
    // The person went elsewhere: the window it was opened over is forgotten with the opening.
    hide();
}

void PickerController::setWindow(QWindow *window)
{
    m_window = window;
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &PickerController::focusMoved, Qt::UniqueConnection);
}

void PickerController::focusMoved(QWindow *focus)
{
    if (!m_shown || !m_window)
        return;
    for (const QWindow *window = focus; window; window = window->transientParent()) {
        if (window == m_window) {
            m_hadFocus = true;
            return;
        }
    }
    if (m_hadFocus)
        dismiss();
}

void PickerController::leaveFields()
{
    m_fillId.clear();
    m_fillRank = 0;
    if (m_fillContent.isEmpty())
        return;
    m_fillContent.clear();
    Q_EMIT fillContentChanged();
}

QPoint PickerController::placement(int width, int height) const
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry();
    return { area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2 };
}

QCoro::Task<> PickerController::copyFlow(QString id, int rank, QString text, bool filled, QStringList names, QStringList values)
{
    const QPointer<PickerController> self(this);
    const int queryLength = int(m_query.size());
    const quint64 opening = m_opening;
    // Only into another program's window the picker was opened over: opened from ours, it copies.
    PickerPaste *paste
        = m_dependencies.paste && m_dependencies.paste->wanted() && m_returnTo.isOtherProgram() ? m_dependencies.paste : nullptr;
    std::shared_ptr<PickerPaste::Kept> kept = paste ? paste->keepEarlier() : nullptr;
    QCoro::Task<std::optional<QString>> copying = m_dependencies.clipboard->setText(text);
    const std::optional<QString> failure = co_await copying;
    if (!self)
        co_return;
    if (failure) {
        // The picker stays open, so the person can try again or go elsewhere.
        Q_EMIT toastRequested(Texts::get(TextId::CopyFailed, chinese()));
        co_return;
    }
    const QDateTime now = m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTimeUtc();
    if (m_dependencies.usage)
        m_dependencies.usage->recordUse(id, now);
    if (m_dependencies.values && !values.isEmpty())
        m_dependencies.values->remember(names, values);
    // Dismissed (and perhaps opened again) while the clipboard took the text: that opening's window is forgotten,
    // and a newer opening is not this copy's to end.
    GlobalShortcut::FocusedWindow returnTo;
    if (opening == m_opening) {
        leaveFields();
        returnTo = hide();
    }
    bool pasted = false;
    if (paste) {
        // The paste gives the focus back itself, once the picker's window is gone.
        QCoro::Task<bool> pasting = paste->paste(text, kept, returnTo);
        pasted = co_await pasting;
        if (!self)
            co_return;
    } else if (m_dependencies.shortcut) {
        m_dependencies.shortcut->restoreFocus(returnTo);
    }
    AnalyticsProperties properties;
    properties.set(QStringLiteral("prompt_id"), id);
    properties.set(QStringLiteral("rank"), rank);
    properties.set(QStringLiteral("query_length"), queryLength);
    properties.set(QStringLiteral("variables_filled"), filled);
    properties.set(QStringLiteral("pasted"), pasted);
    AnalyticsService::instance().capture(QStringLiteral("quick_picker_prompt_copied"), properties);
    // Pasted, the text itself is the confirmation; a copy says where the text went.
    if (!pasted)
        Q_EMIT toastRequested(Texts::get(filled ? TextId::VariablesReplacedAndCopied : TextId::CopiedToClipboard, chinese()));
}
}
