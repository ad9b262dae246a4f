#pragma once

#include "platform/appversion.h"
#include "platform/environment.h"
#include "services/analyticsclient.h"
#include "services/analyticsproperties.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace lumarquill
{
// The one way the application reports product usage. It decides whether analytics are on (build kind and
// DISABLE_POSTHOG), sets the client up once, identifies the run under an anonymous id and forwards events and
// screen views. Nothing reaches the caller: every failure is one console line, and before a successful init
// (or while disabled) events and screens are dropped without a trace.
class AnalyticsService : public QObject
{
    Q_OBJECT

public:
    struct Dependencies {
        bool release = false; // the build's production flag
        environment::Lookup environment; // reads DISABLE_POSTHOG, POSTHOG_API_KEY, POSTHOG_HOST
        std::function<AppVersionInfo()> appVersion; // the application's own version
        std::function<qint64()> currentMSecsSinceEpoch; // makes the distinct id
        std::shared_ptr<AnalyticsClient> client;
    };

    // The process-wide instance, wired to the build flag, the process environment, the platform's version and
    // the PostHog client. Created on first use, never destroyed.
    static AnalyticsService &instance();

    explicit AnalyticsService(Dependencies dependencies, QObject *parent = nullptr);

    // Applies the enablement rule, sets the client up, identifies and sends app_started. Never fails outward
    // and never waits on the network.
    QCoro::Task<> init();

    // Evaluated afresh at every call: release builds are on unless DISABLE_POSTHOG is "true" in any case;
    // other builds are on only when it is unset or "false" in any case.
    [[nodiscard]] bool isEnabled() const;
    [[nodiscard]] bool isInitialized() const { return m_initialized; }

    // Return at once; the client's sending is never waited for. Properties without value are left out of the
    // map handed to the client (the event still carries a map, possibly empty).
    void capture(const QString &eventName);
    void capture(const QString &eventName, const AnalyticsProperties &properties);
    Q_INVOKABLE void screen(const QString &screenName);

    // For loosely typed callers (QML): properties as an invalid/null variant (no map), a list of [key, value]
    // pairs (order kept) or a QVariantMap (keys sorted). Unreadable properties lose the event with a console line.
    Q_INVOKABLE void captureVariant(const QString &eventName, const QVariant &properties = QVariant());

    // Delivers what the client still holds; the entry point calls it once the window is gone.
    void shutdown();

    // The "platform" person property: "windows" on Windows, otherwise the running system's name ("linux").
    [[nodiscard]] static QString platformName();

    // Tests: new dependencies and back to uninitialised.
    void resetForTesting(Dependencies dependencies);

private:
    void send(const QString &eventName, const std::optional<AnalyticsProperties> &properties);
    [[nodiscard]] std::optional<QString> disabledValue() const;

    Dependencies m_dependencies;
    bool m_initialized = false;
    bool m_initializing = false;
};
}
