/*
 * Holds analytics events in memory and sends them over HTTP in batches, one request at a time.
 * setUp has to succeed and identify has to supply a distinct id before capture or screen can queue
 * anything. Events gather in m_queue; flush moves a batch to m_inFlight and posts it, and
 * onReplyFinished either ends that batch or starts the retry timer, which posts the same events
 * again. m_reply, m_retryTimer and m_inFlight together tell whether a batch is under way. shutdown
 * closes the queue to new events and waits a bounded time for the rest.
 */
#include "services/posthogclient.h"

#include "services/posthogwire.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>

Q_LOGGING_CATEGORY(lcAnalytics, "lumarquill.analytics", QtWarningMsg)

namespace lumarquill
{
namespace
{
QString osName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Mac OS X");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QSysInfo::kernelType();
#endif
}

// "https://eu.i.posthog.com" or "http://127.0.0.1:8000/ingest/" become ".../batch/" under that path.
std::optional<QUrl> batchEndpoint(const QString &host)
{
    // StrictMode turns malformed text into an invalid URL instead of repairing it. A host without
    // a scheme, such as "eu.i.posthog.com", parses as a bare path with no scheme or host and is
    // refused below.
    QUrl url(host.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.hasQuery()
        || url.hasFragment() || !url.userInfo().isEmpty())
        return std::nullopt;
    QString path = url.path();
    // All trailing slashes go, so "/ingest//" gives "/ingest/batch/", and both an empty path and
    // "/" give "/batch/".
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/batch/"));
    return url;
}
}

PostHogClient::PostHogClient(QObject *parent) : PostHogClient(Options(), parent)
{ }

PostHogClient::PostHogClient(Options options, QObject *parent) : QObject(parent), m_options(options)
{
    // Only the interval is set here; setUp starts the timer once there is somewhere to send to.
    m_flushTimer.setInterval(m_options.flushInterval);
    connect(&m_flushTimer, &QTimer::timeout, this, &PostHogClient::flush);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &PostHogClient::post);
}

PostHogClient::~PostHogClient()
{
    // abort() emits finished at once, so the disconnect has to come first or onReplyFinished would
    // run on an object being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QCoro::Task<AnalyticsResult> PostHogClient::setUp(AnalyticsClientConfig config)
{
    if (config.apiKey.trimmed().isEmpty())
        co_return AnalyticsResult::failure(
            QStringLiteral("no PostHog project key is configured (set POSTHOG_API_KEY or the build option LUMARQUILL_POSTHOG_API_KEY)"));
    if (config.host.trimmed().isEmpty())
        co_return AnalyticsResult::failure(
            QStringLiteral("no PostHog host is configured (set POSTHOG_HOST or the build option LUMARQUILL_POSTHOG_HOST)"));
    const std::optional<QUrl> endpoint = batchEndpoint(config.host);
    if (!endpoint)
        co_return AnalyticsResult::failure(QStringLiteral("the PostHog host \"%1\" is not an http or https address").arg(config.host));

    // Members change only after every check has passed, so a refused setUp leaves an earlier
    // configuration working. Events already queued go out with the new key and endpoint, because
    // post() reads both at send time.
    m_config = std::move(config);
    m_config.apiKey = m_config.apiKey.trimmed();
    m_endpoint = *endpoint;
    m_shutDown = false;
    // isSetUp() tests this pointer, and a repeated setUp reuses the manager. The redirect policy
    // refuses to go from https to http, where the project key in the body would travel in the
    // clear.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    m_flushTimer.start();
    co_return AnalyticsResult::success();
}

QCoro::Task<AnalyticsResult> PostHogClient::identify(QString distinctId, AnalyticsProperties personProperties)
{
    if (!isSetUp())
        co_return AnalyticsResult::failure(QStringLiteral("the PostHog client is not set up"));
    if (distinctId.isEmpty())
        co_return AnalyticsResult::failure(QStringLiteral("the distinct id is empty"));
    // Stored before enqueue, which refuses events while the id is empty. The id stays set even if
    // the $identify event itself is then refused, for instance by a full queue.
    m_distinctId = std::move(distinctId);
    const QJsonObject properties { { QStringLiteral("$set"), posthog::toJson(personProperties) } };
    co_return enqueue(QStringLiteral("$identify"), properties);
}

AnalyticsResult PostHogClient::capture(const QString &eventName, const std::optional<AnalyticsProperties> &properties)
{
    if (eventName.isEmpty())
        return AnalyticsResult::failure(QStringLiteral("the event name is empty"));
    QJsonObject json;
    // A missing map and an empty one differ: the empty one still receives $screen_name.
    if (properties) {
        json = posthog::toJson(*properties);
        // The last screen travels with every later event that has a map of its own; bare events get nothing.
        if (!m_lastScreen.isNull() && !properties->contains(QStringLiteral("$screen_name")))
            json.insert(QStringLiteral("$screen_name"), m_lastScreen);
    }
    return enqueue(eventName, json);
}

AnalyticsResult PostHogClient::screen(const QString &screenName)
{
    if (screenName.isEmpty())
        return AnalyticsResult::failure(QStringLiteral("the screen name is empty"));
    const AnalyticsResult result = enqueue(QStringLiteral("$screen"), { { QStringLiteral("$screen_name"), screenName } });
    // A refused screen view must not change the screen name that later events carry.
    if (result.ok())
        m_lastScreen = screenName;
    return result;
}

// Success means the event is queued, not delivered; a batch lost later shows up only in the log.
AnalyticsResult PostHogClient::enqueue(const QString &eventName, QJsonObject properties)
{
    if (!isSetUp())
        return AnalyticsResult::failure(QStringLiteral("the PostHog client is not set up"));
    if (m_distinctId.isEmpty())
        return AnalyticsResult::failure(QStringLiteral("the PostHog client has not identified anyone yet"));
    if (m_shutDown)
        return AnalyticsResult::failure(QStringLiteral("the PostHog client has shut down"));
    // The batch in flight counts too: with a limit of 1000 and 100 events in flight, 900 more can
    // wait. The newest event is refused and older ones are kept.
    if (pendingCount() >= m_options.maxQueueSize)
        return AnalyticsResult::failure(
            QStringLiteral("the queue of unsent events is full (%1 events wait for the server)").arg(pendingCount()));

    // insert() replaces existing keys, so these three values win over properties of the same name
    // from the caller.
    properties.insert(QStringLiteral("$lib"), QStringLiteral("lumarquill"));
    properties.insert(QStringLiteral("$lib_version"), m_config.appVersion);
    properties.insert(QStringLiteral("$os"), osName());
    // The time is taken when the event is queued, so a late or repeated send still reports when it
    // happened.
    m_queue.append(posthog::event(eventName, m_distinctId, properties, QDateTime::currentDateTimeUtc()));
    // The queue can grow past flushAt while flush() is held back by a running batch, hence >= and
    // not ==.
    if (m_queue.size() >= m_options.flushAt)
        flush();
    return AnalyticsResult::success();
}

void PostHogClient::flush()
{
    // Starting another batch while one is out or waiting for its retry would overwrite m_inFlight
    // and lose its events.
    if (!isSetUp() || m_reply || m_retryTimer.isActive() || !m_inFlight.isEmpty())
        return;
    startNextBatch();
}

// Callers make sure that m_inFlight is empty and no reply is pending.
void PostHogClient::startNextBatch()
{
    if (m_queue.isEmpty()) {
        Q_EMIT drained();
        return;
    }
    // With 250 events waiting and a batch size of 100, 100 go out and 150 stay. The lower bound of
    // 1 matters for a size of zero or less: an empty batch would make post() return without
    // sending, and the queue would never shrink.
    const qsizetype count = std::min<qsizetype>(m_queue.size(), std::max(1, m_options.maxBatchSize));
    m_inFlight = m_queue.mid(0, count);
    m_queue.remove(0, count);
    m_attempt = 0;
    post();
}

void PostHogClient::post()
{
    if (m_inFlight.isEmpty() || !m_network)
        return;
    // Counts the requests made for this batch, starting at 1. With maxRetries at 5, a batch is
    // sent at most 6 times.
    ++m_attempt;
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(QStringLiteral("Lumarquill/") + m_config.appVersion));
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(static_cast<int>(m_options.requestTimeout.count()));
    m_reply = m_network->post(request, posthog::batchBody(m_config.apiKey, m_inFlight));
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
}

void PostHogClient::onReplyFinished(QNetworkReply *reply)
{
    // deleteLater because this runs inside the reply's own signal. A reply that is no longer
    // m_reply has been given up, and its result must not touch the current batch.
    reply->deleteLater();
    if (reply != m_reply)
        return;
    // Cleared before the outcome is handled, since finishBatch may post the next batch and set
    // m_reply again.
    m_reply = nullptr;

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const std::optional<int> status = statusAttribute.isValid() ? std::optional(statusAttribute.toInt()) : std::nullopt;
    switch (posthog::classify(reply->error(), status)) {
    case posthog::Outcome::Delivered:
        break;
    case posthog::Outcome::Drop:
        qCWarning(lcAnalytics) << "PostHog refused a batch of" << m_inFlight.size() << "events with HTTP status" << status.value_or(0)
                               << "- dropped";
        break;
    case posthog::Outcome::Retry:
        // While draining there is no time for a backoff, so a failed batch is dropped and the next
        // one gets its turn.
        if (!m_draining && m_attempt <= m_options.maxRetries) {
            bool numeric = false;
            // Retry-After may also hold a date. toInt then fails, as it does for a missing header,
            // and the plain backoff applies.
            const int retryAfter = reply->rawHeader("Retry-After").toInt(&numeric);
            const auto delay = posthog::retryDelay(
                m_attempt, m_options.retryDelay, m_options.maxRetryDelay, numeric ? std::optional(retryAfter) : std::nullopt);
            qCDebug(lcAnalytics) << "PostHog send failed:" << reply->errorString() << "- retrying in" << delay.count() << "ms";
            m_retryTimer.start(delay);
            return;
        }
        qCWarning(lcAnalytics) << "PostHog unreachable, a batch of" << m_inFlight.size() << "events is dropped:" << reply->errorString();
        break;
    }
    finishBatch();
}

// Ends a batch whether it was delivered or dropped. A remainder smaller than flushAt waits for the
// flush timer, and drained is not emitted for it.
void PostHogClient::finishBatch()
{
    m_inFlight.clear();
    m_attempt = 0;
    // While draining for exit everything left goes out now; otherwise a full batch does not wait for the timer.
    if (m_draining || m_queue.size() >= m_options.flushAt)
        startNextBatch();
    else if (m_queue.isEmpty())
        Q_EMIT drained();
}

void PostHogClient::shutdown()
{
    if (m_shutDown)
        return;
    // Set before the nested event loop runs, so code called from that loop cannot queue new
    // events.
    m_shutDown = true;
    m_flushTimer.stop();
    if (!isSetUp() || pendingCount() == 0)
        return;

    // A short, bounded wait: the window is already gone, so this cannot hold up the user.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &PostHogClient::drained, &loop, &QEventLoop::quit);
    m_draining = true;
    // A request that is already running needs no action here; the loop below simply waits for it.
    if (m_retryTimer.isActive()) {
        m_retryTimer.stop();
        post(); // the batch waiting for its backoff gets its last chance now
    } else if (!m_reply) {
        startNextBatch();
    }
    // Checked again because a drained signal emitted before exec() would not end the loop, which
    // would then run until the deadline.
    if (pendingCount() > 0) {
        deadline.start(m_options.shutdownTimeout);
        loop.exec();
    }
    m_draining = false;

    if (m_reply) {
        // The deadline has passed. The reply is disconnected before abort() emits finished, so the
        // deletion onReplyFinished would have arranged is done here.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (pendingCount() > 0)
        qCWarning(lcAnalytics) << pendingCount() << "analytics events could not be delivered before exit";
    m_queue.clear();
    m_inFlight.clear();
}
}
