#pragma once

#include "services/updatedialogs.h"

#include <QPointer>

#include <functional>

namespace lumarquill
{
class QmlDialogs;

// The update service's dialog place in the window: its dialogs go to the window's dialog host like every
// other dialog (as routes), and its texts come from the language the frame shows.
class WindowUpdateDialogs : public UpdateDialogs
{
    Q_OBJECT

public:
    WindowUpdateDialogs(QmlDialogs *dialogs, std::function<AppLocalizations()> localizations, QObject *parent = nullptr);

    [[nodiscard]] AppLocalizations localizations() const override;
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
    std::function<AppLocalizations()> m_localizations;
};
}
