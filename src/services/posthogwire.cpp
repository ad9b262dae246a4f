/*
 * Builds the JSON that PostHogClient sends and interprets what comes back, without keeping any
 * state. Typed properties pass through toJson into event, and batchBody wraps the finished events
 * together with the key. After a request, classify decides the fate of the batch and retryDelay
 * says how long to wait before another attempt.
 */
#include "services/posthogwire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

namespace lumarquill::posthog
{
// The uuid is created once per event, so a batch that is sent again repeats the same ids.
QJsonObject event(const QString &name, const QString &distinctId, const QJsonObject &properties, const QDateTime &timestamp)
{
    return {
        { QStringLiteral("event"), name },
        { QStringLiteral("distinct_id"), distinctId },
        { QStringLiteral("properties"), properties },
        { QStringLiteral("timestamp"), timestamp.toUTC().toString(Qt::ISODateWithMs) },
        { QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces) },
    };
}

QByteArray batchBody(const QString &apiKey, const QList<QJsonObject> &events)
{
    QJsonArray batch;
    for (const QJsonObject &entry : events)
        batch.append(entry);
    const QJsonObject body { { QStringLiteral("api_key"), apiKey }, { QStringLiteral("batch"), batch } };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QJsonObject toJson(const AnalyticsProperties &properties)
{
    QJsonObject object;
    for (const AnalyticsProperty &property : properties) {
        // A property without a value is left out altogether and not written as null.
        switch (property.value.kind()) {
        case AnalyticsValue::Kind::None:
            break; // PostHog takes only present values
        case AnalyticsValue::Kind::Text:
            object.insert(property.key, property.value.text());
            break;
        case AnalyticsValue::Kind::Integer:
            object.insert(property.key, property.value.integer());
            break;
        case AnalyticsValue::Kind::Boolean:
            object.insert(property.key, property.value.boolean());
            break;
        }
    }
    return object;
}

Outcome classify(QNetworkReply::NetworkError error, std::optional<int> httpStatus)
{
    // Without a status the network error alone decides. With one, the error is ignored: 503 is
    // retried, while 404 or a leftover 302 drops the batch.
    if (!httpStatus)
        return error == QNetworkReply::NoError ? Outcome::Delivered : Outcome::Retry;
    const int status = *httpStatus;
    if (status >= 200 && status < 300)
        return Outcome::Delivered;
    if (status == 429 || status >= 500)
        return Outcome::Retry;
    return Outcome::Drop;
}

std::chrono::milliseconds retryDelay(
    int attempt, std::chrono::milliseconds base, std::chrono::milliseconds cap, std::optional<int> retryAfterSeconds)
{
    std::chrono::milliseconds delay = base;
    // With a base of 1000 ms and a cap of 60000 ms, attempt 1 waits 1000, attempt 4 waits 8000,
    // and attempt 7 reaches 64000 and is cut to 60000. Stopping at the cap also keeps high attempt
    // numbers from overflowing.
    for (int i = 1; i < attempt && delay < cap; ++i)
        delay *= 2;
    // The server can lengthen the delay but not shorten it: against 8000 ms, a value of 3 changes
    // nothing and 30 gives 30000 ms.
    if (retryAfterSeconds && *retryAfterSeconds > 0)
        delay = std::max(delay, std::chrono::milliseconds(std::chrono::seconds(*retryAfterSeconds)));
    return std::min(delay, cap);
}
}
