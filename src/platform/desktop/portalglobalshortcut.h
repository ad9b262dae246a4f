#pragma once

#include "platform/globalshortcut.h"

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace lumarquill
{
// A global shortcut through the XDG desktop portal's GlobalShortcuts interface (Wayland desktops): one session
// with one shortcut, "quick-picker", whose preferred trigger is the chosen combination. The desktop may show its
// own dialog and settle on another trigger; the portal does not say when another program holds one.
class PortalGlobalShortcut : public GlobalShortcut
{
    Q_OBJECT

public:
    // Asks the session bus whether its desktop portal offers GlobalShortcuts; until the answer the shortcut is
    // Checking, and nothing waits for it.
    explicit PortalGlobalShortcut(QObject *parent = nullptr);

    // The portal's trigger text for a Qt portable combination: "Ctrl+Alt+P" is "CTRL+ALT+p".
    [[nodiscard]] static QString portalTrigger(const QString &sequence);

    [[nodiscard]] Availability availability() const override { return m_availability; }
    Outcome bind(const QString &sequence) override;

private Q_SLOTS:
    void onSessionCreated(uint response, const QVariantMap &results);
    void onBound(uint response, const QVariantMap &results);
    void onActivated(const QDBusObjectPath &session, const QString &shortcutId, qulonglong timestamp, const QVariantMap &options);

private:
    void askPortal();
    void settle(Availability availability);
    void openSession();
    // Calls a portal method whose answer comes as a Response signal on a request object, received by slot; failed
    // runs when the call itself is refused or not answered.
    void request(const QString &method, const QList<QVariant> &arguments, const QString &token, const char *slot,
                 std::function<void()> failed);
    void bindPending();

    Availability m_availability = Availability::Checking;
    QString m_session;
    bool m_sessionRequested = false;
    QString m_pending; // the combination to bind once the session exists
    bool m_hasPending = false;
    int m_tokens = 0;
};
}
