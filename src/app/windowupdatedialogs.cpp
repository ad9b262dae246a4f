#include "windowupdatedialogs.h"

#include "dialogrequest.h"
#include "navigator.h"
#include "qmldialogs.h"

#include "platform/nextturn.h"

#include <QCoroSignal>
#include <QWindow>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>

namespace lumarquill
{
namespace
{
// A dialog the program closes itself. A dialog that was never shown (no window) is already finished.
class RequestedDialog : public UpgradeOfferDialog
{
public:
    explicit RequestedDialog(DialogRequest *request)
        : m_request(request)
    {
    }

    void close() override
    {
        if (m_request)
            m_request->close();
    }

    QCoro::Task<std::optional<bool>> answer() override
    {
        // The local copy lives in the coroutine's own frame, so the code after the wait does not
        // touch this object, which may be gone by then.
        QPointer<DialogRequest> request = m_request;
        // A request that is already finished is not waited for, as its signal may have passed.
        if (request && !request->isFinished()) {
            auto finished = qCoro(request.data(), &DialogRequest::finished);
            co_await finished;
        }
        // No value means dismissed or never shown, which differs from an accepted request whose
        // value is false.
        if (!request || !request->isAccepted())
            co_return std::nullopt;
        co_return request->value().toBool();
    }

private:
    QPointer<DialogRequest> m_request;
};

bool holdsMoreThanHome(const Navigator &navigator)
{
    const QStringList routes = navigator.routes();
    return std::any_of(routes.cbegin(), routes.cend(), [](const QString &route) { return route != u"/"; });
}

// Resumes from the event loop after the navigator's routes, the open menus or the window's showing have next
// changed, once however many changes one turn brings (a menu that closes and the dialog it opens are two): each
// connection goes with its first change, and those left over find the coroutine already resumed.
class NextChange
{
public:
    NextChange(Navigator *navigator, QmlDialogs *dialogs, QWindow *window)
        : m_navigator(navigator), m_dialogs(dialogs), m_window(window) { }
    [[nodiscard]] bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        const auto resume = [waiting, resumed = std::make_shared<bool>(false)] {
            if (!std::exchange(*resumed, true))
                waiting.resume();
        };
        const auto once = Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection);
        QObject::connect(m_navigator, &Navigator::routesChanged, m_navigator, resume, once);
        QObject::connect(m_dialogs, &QmlDialogs::popupsOpenChanged, m_dialogs, resume, once);
        if (m_window)
            QObject::connect(m_window, &QWindow::visibleChanged, m_window, resume, once);
    }
    void await_resume() const { }

private:
    Navigator *m_navigator;
    QmlDialogs *m_dialogs;
    QWindow *m_window;
};
}

WindowUpdateDialogs::WindowUpdateDialogs(
    QmlDialogs *dialogs, Navigator *navigator, std::function<AppLocalizations()> localizations, QObject *parent)
    : UpdateDialogs(parent), m_dialogs(dialogs), m_navigator(navigator), m_localizations(std::move(localizations))
{
}

AppLocalizations WindowUpdateDialogs::localizations() const
{
    // Calling an empty std::function would throw, hence the English fallback.
    return m_localizations ? m_localizations() : AppLocalizations::english();
}

QCoro::Task<> WindowUpdateDialogs::untilNothingElseOpen()
{
    const QPointer<Navigator> navigator = m_navigator;
    const QPointer<QmlDialogs> dialogs = m_dialogs;
    const QPointer<QWindow> window = m_window;
    const auto hidden = [&window] { return window && !window->isVisible(); };
    while (navigator && dialogs && (hidden() || holdsMoreThanHome(*navigator) || dialogs->popupsOpen())) {
        co_await NextChange(navigator.data(), dialogs.data(), window.data());
        // Looked at again a turn later: a dialog that closes may lead straight on to the next one of its flow.
        co_await nextEventLoopTurn();
    }
}

void WindowUpdateDialogs::setWindow(QWindow *window)
{
    m_window = window;
}

std::unique_ptr<UpgradeOfferDialog> WindowUpdateDialogs::showUpgradeOffer(const OfferTexts &texts)
{
    const QVariantMap arguments {
        {QStringLiteral("title"), texts.title},
        {QStringLiteral("message"), texts.message},
        {QStringLiteral("laterLabel"), texts.laterLabel},
        {QStringLiteral("upgradeLabel"), texts.upgradeLabel},
        {QStringLiteral("asked"), texts.asked},
    };
    return std::make_unique<RequestedDialog>(m_dialogs ? m_dialogs->post(offerKind.toString(), arguments) : nullptr);
}

std::unique_ptr<OpenUpdateDialog> WindowUpdateDialogs::showDownloadProgress(const QString &title, const QString &message,
                                                                          const QString &cancelLabel, std::function<void()> cancel)
{
    const QVariantMap arguments {{QStringLiteral("title"), title}, {QStringLiteral("message"), message}, {QStringLiteral("cancelLabel"), cancelLabel}};
    DialogRequest *request = m_dialogs ? m_dialogs->post(progressKind.toString(), arguments) : nullptr;
    // The dialog answers only through its Cancel button; the program's own close() dismisses it unanswered.
    if (request) {
        QObject::connect(request, &DialogRequest::finished, request, [request, cancel = std::move(cancel)] {
            if (request->isAccepted() && cancel)
                cancel();
        });
    }
    return std::make_unique<RequestedDialog>(request);
}

void WindowUpdateDialogs::showNotice(const QString &text)
{
    if (m_dialogs)
        m_dialogs->show(text);
}

void WindowUpdateDialogs::showDownloadFailure(const QString &title, const QString &message)
{
    if (m_dialogs)
        m_dialogs->post(failureKind.toString(), {{QStringLiteral("title"), title}, {QStringLiteral("message"), message}});
}
}
