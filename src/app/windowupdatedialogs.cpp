#include "windowupdatedialogs.h"

#include "dialogrequest.h"
#include "qmldialogs.h"

#include <QCoroSignal>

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
        QPointer<DialogRequest> request = m_request;
        if (request && !request->isFinished()) {
            auto finished = qCoro(request.data(), &DialogRequest::finished);
            co_await finished;
        }
        if (!request || !request->isAccepted())
            co_return std::nullopt;
        co_return request->value().toBool();
    }

private:
    QPointer<DialogRequest> m_request;
};
}

WindowUpdateDialogs::WindowUpdateDialogs(QmlDialogs *dialogs, std::function<AppLocalizations()> localizations, QObject *parent)
    : UpdateDialogs(parent)
    , m_dialogs(dialogs)
    , m_localizations(std::move(localizations))
{
}

AppLocalizations WindowUpdateDialogs::localizations() const
{
    return m_localizations ? m_localizations() : AppLocalizations::english();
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
