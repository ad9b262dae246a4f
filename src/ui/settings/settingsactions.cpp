/*
 * Runs the settings page's actions on objects it does not own. The locale controller and the
 * dialog place are watched through QPointer and read as null once destroyed; the update service is
 * a plain pointer and must outlive this object. Only the feedback action waits for its steps, as a
 * coroutine.
 */
#include "settingsactions.h"

#include "feedbacklink.h"

#include "l10n/localecontroller.h"
#include "platform/platform.h"
#include "services/analyticsservice.h"
#include "services/updatedialogs.h"
#include "services/updateservice.h"

namespace lumarquill
{
SettingsActions::SettingsActions(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_localeController(dependencies.localeController)
    , m_updates(dependencies.updates)
    , m_dialogContext(dependencies.dialogContext)
{
}

UpdateService &SettingsActions::updates() const
{
    return m_updates ? *m_updates : UpdateService::instance();
}

// The event goes out only when the controller is still there and setChoice() returns true.
void SettingsActions::chooseLanguage(const QString &choice)
{
    // Started, not waited for: the event goes out before the choice has been stored.
    if (!m_localeController || !m_localeController->setChoice(choice))
        return;
    AnalyticsService::instance().capture(QStringLiteral("language_changed"), {{QStringLiteral("language"), choice}});
}

void SettingsActions::checkForUpdates()
{
    AnalyticsService::instance().capture(QStringLiteral("manual_update_check_triggered"));
    UpdateService &service = updates();
    // Set before checkNow(), so that the check has its dialog place from the start.
    service.setDialogContext(m_dialogContext.data());
    service.checkNow();
}

QCoro::Task<> SettingsActions::contactFeedbackFlow()
{
    AnalyticsService::instance().capture(QStringLiteral("feedback_button_clicked"));
    const QUrl link = FeedbackLink::forAddress(FeedbackLink::address());
    // Nothing is shown or logged when no mail program is registered or it cannot be started.
    QCoro::Task<bool> asking = Platform::instance().linkOpener().canOpen(link);
    // link is a local, so it lives in the coroutine's frame across both waits; no member is read
    // after them.
    const bool canOpen = co_await asking;
    if (!canOpen)
        co_return;
    QCoro::Task<bool> opening = Platform::instance().linkOpener().open(link);
    co_await opening;
}
}
