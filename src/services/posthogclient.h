#pragma once

#include "services/analyticsclient.h"

#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

Q_DECLARE_LOGGING_CATEGORY(lcAnalytics)

namespace lumarquill
{
// Delivers analytics to PostHog's public ingestion API: events are queued and sent as POST {host}/batch/ when
// 20 are waiting, every few seconds, and at shutdown. Everything is asynchronous on the UI thread; the caller
// never waits for the network. Network failures, 5xx and 429 are retried with backoff; any other refusal drops
// the batch. The project key travels only in request bodies and is never logged.
class PostHogClient : public QObject, public AnalyticsClient
{
    Q_OBJECT

public:
    struct Options {
        int flushAt = 20; // queued events that trigger a send at once
        std::chrono::milliseconds flushInterval { 5000 }; // regular send of whatever is queued
        int maxQueueSize = 1000; // events held at most (queued and in flight)
        int maxBatchSize = 100; // events per request
        int maxRetries = 5; // further attempts for one batch before it is dropped
        std::chrono::milliseconds retryDelay { 1000 }; // first backoff, doubled at each retry
        std::chrono::milliseconds maxRetryDelay { 60000 };
        std::chrono::milliseconds requestTimeout { 10000 }; // a silent server counts as a network failure
        std::chrono::milliseconds shutdownTimeout { 2000 }; // how long the exit waits for the last sends
    };

    explicit PostHogClient(QObject *parent = nullptr);
    explicit PostHogClient(Options options, QObject *parent = nullptr);
    ~PostHogClient() override;

    QCoro::Task<AnalyticsResult> setUp(AnalyticsClientConfig config) override;
    QCoro::Task<AnalyticsResult> identify(QString distinctId, AnalyticsProperties personProperties) override;
    AnalyticsResult capture(const QString &eventName, const std::optional<AnalyticsProperties> &properties) override;
    AnalyticsResult screen(const QString &screenName) override;
    void shutdown() override;

    // Starts sending what is queued now, unless a send or a backoff is already under way.
    void flush();

    [[nodiscard]] bool isSetUp() const { return m_network != nullptr; }
    [[nodiscard]] QUrl endpoint() const { return m_endpoint; }
    // Events not yet delivered: queued plus the batch in flight.
    [[nodiscard]] qsizetype pendingCount() const { return m_queue.size() + m_inFlight.size(); }

Q_SIGNALS:
    // Nothing queued and nothing in flight any more.
    void drained();

private:
    AnalyticsResult enqueue(const QString &eventName, QJsonObject properties);
    void startNextBatch();
    void post();
    void onReplyFinished(QNetworkReply *reply);
    void finishBatch();

    Options m_options;
    AnalyticsClientConfig m_config;
    QUrl m_endpoint;
    QString m_distinctId;
    QString m_lastScreen;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QList<QJsonObject> m_queue;
    QList<QJsonObject> m_inFlight;
    int m_attempt = 0;
    bool m_shutDown = false;
    bool m_draining = false;
    QTimer m_flushTimer;
    QTimer m_retryTimer;
};
}
