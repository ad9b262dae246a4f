#pragma once

#include "services/analyticsproperties.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QString>

#include <chrono>
#include <optional>

// The shapes PostHog's public ingestion API expects, and how its answers are read.
namespace lumarquill::posthog
{
// One entry of a batch: {"event", "distinct_id", "properties", "timestamp" (ISO-8601 UTC), "uuid"}.
[[nodiscard]] QJsonObject event(const QString &name, const QString &distinctId, const QJsonObject &properties, const QDateTime &timestamp);

// The body of POST {host}/batch/: {"api_key": ..., "batch": [...]}.
[[nodiscard]] QByteArray batchBody(const QString &apiKey, const QList<QJsonObject> &events);

[[nodiscard]] QJsonObject toJson(const AnalyticsProperties &properties);

enum class Outcome { Delivered, Retry, Drop };

// 2xx is delivered; no answer at all (refused, timed out, unreachable), 5xx and 429 are worth another try;
// any other answer means the batch itself is refused and is dropped.
[[nodiscard]] Outcome classify(QNetworkReply::NetworkError error, std::optional<int> httpStatus);

// Exponential backoff from the base delay, capped; a server's Retry-After (seconds) is honoured up to the cap.
[[nodiscard]] std::chrono::milliseconds retryDelay(
    int attempt, std::chrono::milliseconds base, std::chrono::milliseconds cap, std::optional<int> retryAfterSeconds = std::nullopt);
}
