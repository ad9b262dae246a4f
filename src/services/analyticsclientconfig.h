#pragma once

#include "platform/environment.h"

#include <QString>

namespace lumarquill
{
// What the analytics client is set up with. The project key and host are configuration, never code: they come
// from the build options and may be overridden by the environment variables POSTHOG_API_KEY and POSTHOG_HOST.
struct AnalyticsClientConfig {
    QString apiKey;
    QString host;
    QString appVersion;

    // Build values first, then any non-empty POSTHOG_API_KEY / POSTHOG_HOST in their place.
    [[nodiscard]] static AnalyticsClientConfig fromBuildAndEnvironment(const environment::Lookup &environment, const QString &appVersion);
};
}
