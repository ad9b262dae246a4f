/*
 * Chooses the key and the host separately, each from a compiled-in value or an environment
 * override; the application version is passed through unchanged.
 */
#include "services/analyticsclientconfig.h"

#include "buildconfig.h"

namespace lumarquill
{
AnalyticsClientConfig AnalyticsClientConfig::fromBuildAndEnvironment(const environment::Lookup &environment, const QString &appVersion)
{
    auto pick = [&](const char *buildValue, const QString &variable) {
        // The lookup itself may be empty; then both build values stand.
        const std::optional<QString> overridden = environment ? environment(variable) : std::nullopt;
        if (overridden && !overridden->isEmpty())
            return *overridden;
        return QString::fromUtf8(buildValue);
    };
    return {
        .apiKey = pick(build::postHogApiKey, QStringLiteral("POSTHOG_API_KEY")),
        .host = pick(build::postHogHost, QStringLiteral("POSTHOG_HOST")),
        .appVersion = appVersion,
    };
}
}
