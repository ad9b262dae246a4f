#pragma once

#include "services/updatedialogs.h"

#include <QPointer>

#include <functional>

namespace lumarquill
{
class Navigator;
class QmlDialogs;

// The update service's dialog place in the window: its dialogs go to the window's dialog host like every
// other dialog (as routes), and its texts come from the language the frame shows. Nothing else is open while
// the navigator holds no route but the home screen and no menu or drawer shows.
class WindowUpdateDialogs : public UpdateDialogs
{
    Q_OBJECT

public:
    WindowUpdateDialogs(
        QmlDialogs *dialogs, Navigator *navigator, std::function<AppLocalizations()> localizations, QObject *parent = nullptr);

    [[nodiscard]] AppLocalizations localizations() const override;
    // A window that goes away meanwhile never resumes the wait: the offer is not shown.
    [[nodiscard]] QCoro::Task<> untilNothingElseOpen() override;
    [[nodiscard]] std::unique_ptr<UpgradeOfferDialog> showUpgradeOffer(const OfferTexts &texts) override;
    [[nodiscard]] std::unique_ptr<OpenUpdateDialog> showDownloadProgress(const QString &title, const QString &message,
                                                                      const QString &cancelLabel, std::function<void()> cancel) override;
    void showDownloadFailure(const QString &title, const QString &message) override;
    void showNotice(const QString &text) override;

    // The kinds the dialog host maps to UpdateOfferDialog, DownloadProgressDialog and DownloadFailedDialog.
    static constexpr QStringView offerKind = u"updateOffer";
    static constexpr QStringView progressKind = u"updateProgress";
    static constexpr QStringView failureKind = u"updateFailure";

private:
    QPointer<QmlDialogs> m_dialogs;
    QPointer<Navigator> m_navigator;
    std::function<AppLocalizations()> m_localizations;
};
}
