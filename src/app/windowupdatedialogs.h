#pragma once

#include "services/updatedialogs.h"

#include <QPointer>
#include <QWindow>

#include <functional>

namespace lumarquill
{
class Navigator;
class QmlDialogs;

// The update service's dialog place in the window: its dialogs go to the window's dialog host like every
// other dialog (as routes), and its texts come from the language the frame shows. Nothing else is open while
// the navigator holds no route but the home screen and no menu or drawer shows; and only a window on the screen
// shows anything.
class WindowUpdateDialogs : public UpdateDialogs
{
    Q_OBJECT

public:
    WindowUpdateDialogs(
        QmlDialogs *dialogs, Navigator *navigator, std::function<AppLocalizations()> localizations, QObject *parent = nullptr);

    [[nodiscard]] AppLocalizations localizations() const override;
    // The window the dialogs show in, once it is built.
    void setWindow(QWindow *window);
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
    QPointer<QWindow> m_window;
    std::function<AppLocalizations()> m_localizations;
};
}
