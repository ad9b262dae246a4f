#pragma once

#include "services/analyticsclientconfig.h"
#include "services/analyticsproperties.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace lumarquill
{
// The outcome of handing something to the analytics client: success, or the failure's text.
struct AnalyticsResult {
    std::optional<QString> error;

    [[nodiscard]] bool ok() const { return !error.has_value(); }
    [[nodiscard]] static AnalyticsResult success() { return {}; }
    [[nodiscard]] static AnalyticsResult failure(const QString &text) { return { text }; }
};

// The seam between AnalyticsService and whatever delivers the events: the PostHog client in the application,
// a recording client in tests. Property maps arrive with only present values.
class AnalyticsClient
{
public:
    virtual ~AnalyticsClient() = default;

    // Set-up and identification complete once the client has accepted them, never after a network round trip.
    virtual QCoro::Task<AnalyticsResult> setUp(AnalyticsClientConfig config) = 0;
    virtual QCoro::Task<AnalyticsResult> identify(QString distinctId, AnalyticsProperties personProperties) = 0;

    // Hands an event over and returns at once; without a property map the event carries none.
    virtual AnalyticsResult capture(const QString &eventName, const std::optional<AnalyticsProperties> &properties) = 0;
    virtual AnalyticsResult screen(const QString &screenName) = 0;

    // Delivers what is still queued before the process ends, waiting a short bounded time at most.
    virtual void shutdown() { }
};
}
