#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

namespace lumarquill
{
class LocaleController;
class UpdateDialogs;
class UpdateService;

// What the settings page's controls do: choose the language, check for an update now, write feedback. Each
// reports its analytics event first. QML calls these; tests call them directly.
class SettingsActions : public QObject
{
    Q_OBJECT

public:
    struct Dependencies {
        LocaleController *localeController = nullptr;
        UpdateService *updates = nullptr; // UpdateService::instance() when null
        // Where the page's update check shows its dialogs: the window's dialog place, over the page.
        UpdateDialogs *dialogContext = nullptr;
    };

    explicit SettingsActions(Dependencies dependencies, QObject *parent = nullptr);

    // A language chip: "system", "en" or "zh". Always applies the choice, also the one already in effect, and
    // reports it; the choice is stored in the background and the window follows once it is.
    Q_INVOKABLE void chooseLanguage(const QString &choice);
    // The Update button: reports, hands the update service the page's dialog place and starts a check without
    // waiting for it. Every press starts another check.
    Q_INVOKABLE void checkForUpdates();
    // The Contact Info button: reports, then opens the feedback mail when a mail program is registered.
    Q_INVOKABLE void contactFeedback() { contactFeedbackFlow(); }

    QCoro::Task<> contactFeedbackFlow();

private:
    [[nodiscard]] UpdateService &updates() const;

    QPointer<LocaleController> m_localeController;
    UpdateService *m_updates;
    QPointer<UpdateDialogs> m_dialogContext;
};
}
