/*
 * Runs PostHogClient against a CaptureHttpServer that records each request and answers as the test
 * asks. The client must be set up, then identified, before it accepts events; readyClient does
 * both, and the identification is itself the first event in the queue. capture and screen add
 * events, flush sends them, and the QTRY macros keep the event loop running until the requests
 * have arrived or pendingCount has fallen to 0. The choice between retrying and dropping, and the
 * wait between retries, are also tested alone as plain functions, with tables.
 */
#include "capturehttpserver.h"
#include "runningsystem.h"
#include "services/posthogclient.h"
#include "services/posthogwire.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUuid>

using namespace lumarquill;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace
{
const QString apiKey = QStringLiteral("phc_test_project_key");

// Sends only when told to (or at 20 events), and retries without noticeable delay.
PostHogClient::Options testOptions()
{
    PostHogClient::Options options;
    // Far longer than a test runs, so the timer never sends a batch behind the test's back;
    // sendsQueuedEventsOnItsOwn shortens it.
    options.flushInterval = 1h;
    options.retryDelay = 1ms;
    options.maxRetryDelay = 5ms;
    options.requestTimeout = 5s;
    options.shutdownTimeout = 5s;
    return options;
}

AnalyticsResult setUpClient(PostHogClient &client, const QString &host, const QString &key = apiKey)
{
    // waitFor runs an event loop until the coroutine ends, so a test can call this like an
    // ordinary function. The version given here comes back as $lib_version in each event.
    return QCoro::waitFor(client.setUp({ key, host, QStringLiteral("1.2.3") }));
}

// Set up against the host and identified, ready to capture.
std::unique_ptr<PostHogClient> readyClient(const QString &host, PostHogClient::Options options = testOptions())
{
    // QVERIFY cannot be used in a function that returns a value, so a failure is passed on as a
    // null pointer, which callers must check before they use the client.
    auto client = std::make_unique<PostHogClient>(options);
    if (!setUpClient(*client, host).ok())
        return nullptr;
    const AnalyticsResult identified
        = QCoro::waitFor(client->identify(QStringLiteral("anonymous_1709993131000"), { { QStringLiteral("version"), u"1.2.3" } }));
    // The move must be explicit: a local variable inside a conditional expression is not moved by
    // itself, and a unique_ptr cannot be copied.
    return identified.ok() ? std::move(client) : nullptr;
}

QStringList eventNames(const QList<QJsonObject> &events)
{
    // Keeps the order of the events. One without a name gives an empty string, so it shows up in a
    // comparison instead of vanishing.
    QStringList names;
    for (const QJsonObject &event : events)
        names.append(event.value(QStringLiteral("event")).toString());
    return names;
}

QStringList uuids(const QList<QJsonObject> &events)
{
    QStringList ids;
    for (const QJsonObject &event : events)
        ids.append(event.value(QStringLiteral("uuid")).toString());
    return ids;
}
}

class TestPostHogClient : public QObject
{
    Q_OBJECT

private slots:
    void sendsBatchInPostHogsFormat();
    void setUp_data();
    void setUp();
    void classify_data();
    void classify();
    void retryDelay_data();
    void retryDelay();
    void retriesOnlyWhatIsWorthRetrying_data();
    void retriesOnlyWhatIsWorthRetrying();
    void sendsWhenTwentyEventsWait();
    void sendsQueuedEventsOnItsOwn();
    void refusesEventsBeyondTheQueueBound();
    void refusesBeforeSetUpAndIdentification();
    void shutdownDeliversWhatIsQueued();
    void shutdownGivesUpOnASilentServer();
};

void TestPostHogClient::sendsBatchInPostHogsFormat()
{
    // Declared before the client, so the server is still there when the client is destroyed.
    CaptureHttpServer server;
    PostHogClient client(testOptions());
    // The slash is added on purpose: the request must still go to /batch/, not to //batch/.
    QVERIFY(setUpClient(client, QString(server.url() + u'/')).ok());
    QVERIFY(QCoro::waitFor(client.identify(QStringLiteral("anonymous_42"),
                               { { QStringLiteral("version"), u"1.2.3" }, { QStringLiteral("buildNumber"), u"7" },
                                   { QStringLiteral("data_source"), u"desktop_app" }, { QStringLiteral("platform"), u"linux" } }))
                .ok());
    // No screen has been reported yet, so this event must go out without a $screen_name.
    QVERIFY(client.capture(QStringLiteral("before_any_screen"), AnalyticsProperties { { QStringLiteral("n"), 1 } }).ok());
    QVERIFY(client.screen(QStringLiteral("/")).ok());
    QVERIFY(client
                .capture(QStringLiteral("with_map"),
                    AnalyticsProperties {
                        { QStringLiteral("query_length"), 12 }, { QStringLiteral("selected"), false }, { QStringLiteral("tag"), u"写作" } })
                .ok());
    QVERIFY(client.capture(QStringLiteral("empty_map"), AnalyticsProperties()).ok());
    QVERIFY(client.capture(QStringLiteral("without_map"), std::nullopt).ok());
    // An event that brings its own $screen_name keeps it, although / is the current screen.
    QVERIFY(client.capture(QStringLiteral("own_screen"), AnalyticsProperties { { QStringLiteral("$screen_name"), u"mine" } }).ok());
    // Seven events wait, the identification included. That is below the twenty that start a send,
    // so this call puts them all into one request.
    client.flush();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 10000);
    // The request reaches the server before the answer reaches the client, so the empty queue has
    // to be waited for separately.
    QTRY_COMPARE(client.pendingCount(), 0);

    const CaptureHttpServer::Request &request = server.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/batch/"));
    // Only the beginning is compared, since a charset may follow the type.
    QVERIFY(request.headers.value("content-type").startsWith("application/json"));
    QCOMPARE(request.json().value(QStringLiteral("api_key")).toString(), apiKey);

    const QList<QJsonObject> events = request.batch();
    QCOMPARE(eventNames(events),
        (QStringList {
            u"$identify"_s, u"before_any_screen"_s, u"$screen"_s, u"with_map"_s, u"empty_map"_s, u"without_map"_s, u"own_screen"_s }));

    // UTC with exactly three decimals and a Z, as in 2024-03-09T14:05:31.000Z; a local offset such
    // as +01:00 does not match.
    static const QRegularExpression isoUtc(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    QSet<QString> seenIds;
    for (const QJsonObject &event : events) {
        QCOMPARE(event.value(QStringLiteral("distinct_id")).toString(), QStringLiteral("anonymous_42"));
        QVERIFY2(isoUtc.match(event.value(QStringLiteral("timestamp")).toString()).hasMatch(),
            qPrintable(event.value(QStringLiteral("timestamp")).toString()));
        const QString uuid = event.value(QStringLiteral("uuid")).toString();
        // fromString returns a null UUID for text it cannot parse, so this checks the form as well
        // as the presence.
        QVERIFY(!QUuid::fromString(uuid).isNull());
        QVERIFY(!seenIds.contains(uuid));
        seenIds.insert(uuid);
        const QJsonObject properties = event.value(QStringLiteral("properties")).toObject();
        QCOMPARE(properties.value(QStringLiteral("$lib")).toString(), QStringLiteral("lumarquill"));
        QCOMPARE(properties.value(QStringLiteral("$lib_version")).toString(), QStringLiteral("1.2.3"));
        QCOMPARE(properties.value(QStringLiteral("$os")).toString(), runningOs);
    }

    // The index is the place in the list of names checked above: 0 is $identify, 2 the screen
    // event and 6 own_screen.
    auto properties = [&](int index) { return events[index].value(QStringLiteral("properties")).toObject(); };
    // What identify was given travels under $set and is compared as a whole, so an extra or
    // missing property fails.
    QCOMPARE(properties(0).value(QStringLiteral("$set")).toObject(),
        (QJsonObject { { u"version"_s, u"1.2.3"_s }, { u"buildNumber"_s, u"7"_s }, { u"data_source"_s, u"desktop_app"_s },
            { u"platform"_s, u"linux"_s } }));
    QVERIFY(!properties(1).contains(QStringLiteral("$screen_name")));
    QCOMPARE(properties(2).value(QStringLiteral("$screen_name")).toString(), QStringLiteral("/"));
    QCOMPARE(properties(3).value(QStringLiteral("$screen_name")).toString(), QStringLiteral("/"));
    QCOMPARE(properties(3).value(QStringLiteral("query_length")).toInteger(), 12);
    // Compared as a JSON value, because toBool() would also give false if the property were
    // missing.
    QCOMPARE(properties(3).value(QStringLiteral("selected")), QJsonValue(false));
    QCOMPARE(properties(3).value(QStringLiteral("tag")).toString(), QStringLiteral("写作"));
    // An empty map and no map at all differ: the first still gets the current screen name, the
    // second, checked next, does not.
    QCOMPARE(properties(4).value(QStringLiteral("$screen_name")).toString(), QStringLiteral("/"));
    QVERIFY(!properties(5).contains(QStringLiteral("$screen_name")));
    QCOMPARE(properties(6).value(QStringLiteral("$screen_name")).toString(), QStringLiteral("mine"));
}

void TestPostHogClient::setUp_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("endpoint"); // empty when set-up must fail

    QTest::newRow("cloud host") << apiKey << u"https://eu.i.posthog.com"_s << u"https://eu.i.posthog.com/batch/"_s;
    QTest::newRow("trailing slash") << apiKey << u"https://eu.i.posthog.com/"_s << u"https://eu.i.posthog.com/batch/"_s;
    // The path of the host is kept and batch/ is added behind it: /ingest/ becomes /ingest/batch/.
    QTest::newRow("proxy path") << apiKey << u"http://127.0.0.1:8000/ingest/"_s << u"http://127.0.0.1:8000/ingest/batch/"_s;
    QTest::newRow("no key") << QString() << u"https://eu.i.posthog.com"_s << QString();
    // A key made only of spaces counts as no key.
    QTest::newRow("blank key") << u"  "_s << u"https://eu.i.posthog.com"_s << QString();
    QTest::newRow("no host") << apiKey << QString() << QString();
    QTest::newRow("other scheme") << apiKey << u"ftp://eu.i.posthog.com"_s << QString();
    // Without a scheme QUrl takes the text for a relative path with no host, so it must be
    // refused.
    QTest::newRow("no scheme") << apiKey << u"eu.i.posthog.com"_s << QString();
    // A host with a query is refused; batch/ added to the end of this text would land in the
    // query, not in the path.
    QTest::newRow("query") << apiKey << u"https://eu.i.posthog.com/?x=1"_s << QString();
}

void TestPostHogClient::setUp()
{
    QFETCH(QString, key);
    QFETCH(QString, host);
    QFETCH(QString, endpoint);

    PostHogClient client(testOptions());
    const AnalyticsResult result = setUpClient(client, host, key);
    if (endpoint.isEmpty()) {
        QVERIFY(!result.ok());
        QVERIFY(!result.error->isEmpty());
        QVERIFY(!client.isSetUp());
        // The message may end up in a log, so the key must not be repeated in it.
        QVERIFY(!result.error->contains(apiKey));
    } else {
        QVERIFY2(result.ok(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(client.endpoint(), QUrl(endpoint));
    }
}

void TestPostHogClient::classify_data()
{
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<std::optional<int>>("status");
    QTest::addColumn<posthog::Outcome>("outcome");

    using E = QNetworkReply;
    // No status means that no HTTP answer came; the network error alone must then decide.
    const std::optional<int> none;
    QTest::newRow("200") << E::NoError << std::optional(200) << posthog::Outcome::Delivered;
    QTest::newRow("204") << E::NoError << std::optional(204) << posthog::Outcome::Delivered;
    QTest::newRow("refused") << E::ConnectionRefusedError << none << posthog::Outcome::Retry;
    // Qt reports a transfer that ran out of time as a cancelled operation, so this error is worth
    // a retry.
    QTest::newRow("timed out") << E::OperationCanceledError << none << posthog::Outcome::Retry;
    QTest::newRow("host not found") << E::HostNotFoundError << none << posthog::Outcome::Retry;
    QTest::newRow("closed early") << E::RemoteHostClosedError << none << posthog::Outcome::Retry;
    QTest::newRow("500") << E::InternalServerError << std::optional(500) << posthog::Outcome::Retry;
    QTest::newRow("503") << E::ServiceUnavailableError << std::optional(503) << posthog::Outcome::Retry;
    // 429 and 413 come with the same Qt error but end differently, so the status has to be looked
    // at too.
    QTest::newRow("429") << E::UnknownContentError << std::optional(429) << posthog::Outcome::Retry;
    QTest::newRow("400") << E::ProtocolInvalidOperationError << std::optional(400) << posthog::Outcome::Drop;
    QTest::newRow("401") << E::AuthenticationRequiredError << std::optional(401) << posthog::Outcome::Drop;
    QTest::newRow("413") << E::UnknownContentError << std::optional(413) << posthog::Outcome::Drop;
    // Qt reports no error here, yet nothing was accepted: the absence of an error does not suffice
    // for Delivered.
    QTest::newRow("unfollowed redirect") << E::NoError << std::optional(301) << posthog::Outcome::Drop;
}

void TestPostHogClient::classify()
{
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(std::optional<int>, status);
    QFETCH(posthog::Outcome, outcome);
    QCOMPARE(posthog::classify(error, status), outcome);
}

void TestPostHogClient::retryDelay_data()
{
    QTest::addColumn<int>("attempt");
    QTest::addColumn<std::optional<int>>("retryAfter");
    QTest::addColumn<qint64>("expectedMs");

    const std::optional<int> none;
    QTest::newRow("first") << 1 << none << qint64(1000);
    // The wait doubles with each attempt after the first: 1000 ms, 2000 ms, then 4000 ms.
    QTest::newRow("third doubles twice") << 3 << none << qint64(4000);
    // Eleven doublings would give 2048000 ms, so the limit of 60000 ms applies.
    QTest::newRow("capped") << 12 << none << qint64(60000);
    // 999 doublings fit in no integer type, so the limit must take hold before the number
    // overflows.
    QTest::newRow("huge attempt stays capped") << 1000 << none << qint64(60000);
    QTest::newRow("retry-after longer") << 1 << std::optional(7) << qint64(7000);
    // The longer wait wins: the server asks for 2 s, but the fourth attempt already waits 8 s. In
    // the row before, the server's 7 s beat 1 s.
    QTest::newRow("retry-after shorter") << 4 << std::optional(2) << qint64(8000);
    // The limit also binds the server's wish: 3600 s is cut to 60 s.
    QTest::newRow("retry-after beyond cap") << 1 << std::optional(3600) << qint64(60000);
}

void TestPostHogClient::retryDelay()
{
    QFETCH(int, attempt);
    QFETCH(std::optional<int>, retryAfter);
    QFETCH(qint64, expectedMs);
    QCOMPARE(posthog::retryDelay(attempt, 1000ms, 60000ms, retryAfter).count(), expectedMs);
}

void TestPostHogClient::retriesOnlyWhatIsWorthRetrying_data()
{
    // The answers are used up in order, one for each request; after them the server accepts.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("sendsOfFirstBatch");

    // -1: the connection is dropped without an answer.
    QTest::newRow("500 then accepted") << QList<int> { 500 } << 2;
    QTest::newRow("503, 502 then accepted") << QList<int> { 503, 502 } << 3;
    QTest::newRow("429 then accepted") << QList<int> { 429 } << 2;
    QTest::newRow("dropped connection then accepted") << QList<int> { -1 } << 2;
    QTest::newRow("400 is final") << QList<int> { 400 } << 1;
    QTest::newRow("401 is final") << QList<int> { 401 } << 1;
    // With maxRetries at 2 a batch is sent three times at most, the first send included, and is
    // then dropped.
    QTest::newRow("gives up after the last retry") << QList<int> { 500, 500, 500 } << 3;
}

void TestPostHogClient::retriesOnlyWhatIsWorthRetrying()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, sendsOfFirstBatch);

    CaptureHttpServer server(answers);
    PostHogClient::Options options = testOptions();
    options.maxRetries = 2;
    auto client = readyClient(server.url(), options);
    QVERIFY(client);
    QVERIFY(client->capture(QStringLiteral("first"), std::nullopt).ok());
    client->flush();
    // The count falls to 0 both when the batch is delivered and when it is given up, so one wait
    // serves all rows.
    QTRY_COMPARE_WITH_TIMEOUT(client->pendingCount(), 0, 10000);

    // A later event travels alone: the first batch is neither kept nor sent again.
    QVERIFY(client->capture(QStringLiteral("second"), std::nullopt).ok());
    client->flush();
    QTRY_COMPARE_WITH_TIMEOUT(client->pendingCount(), 0, 10000);
    // The extra request is the second event. After 503 and 502 that makes three sends of the first
    // batch and one more, four in all.
    QTRY_COMPARE(server.requests.size(), sendsOfFirstBatch + 1);

    // The ids of the first send are the measure: a repeated send must carry the same ones in the
    // same order, so that the receiver can recognise a repeat.
    const QStringList firstIds = uuids(server.requests.first().batch());
    QCOMPARE(eventNames(server.requests.first().batch()), (QStringList { u"$identify"_s, u"first"_s }));
    for (int i = 1; i < sendsOfFirstBatch; ++i)
        QCOMPARE(uuids(server.requests[i].batch()), firstIds); // the very same events, not copies
    QCOMPARE(eventNames(server.requests.last().batch()), QStringList { u"second"_s });
}

void TestPostHogClient::sendsWhenTwentyEventsWait()
{
    CaptureHttpServer server;
    auto client = readyClient(server.url()); // the identification is the first of the twenty
    QVERIFY(client);
    // Nineteen captures follow the identification. flush is not called and the timer is an hour
    // away, so only the count of twenty can start the send.
    for (int i = 1; i < 20; ++i)
        QVERIFY(client->capture(QStringLiteral("event_%1").arg(i), std::nullopt).ok());
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 10000);
    QCOMPARE(server.requests.first().batch().size(), 20);
}

void TestPostHogClient::sendsQueuedEventsOnItsOwn()
{
    CaptureHttpServer server;
    PostHogClient::Options options = testOptions();
    // Short enough to fire during the test. Two events are far below twenty and flush is not
    // called, so only this timer can send them.
    options.flushInterval = 20ms;
    auto client = readyClient(server.url(), options);
    QVERIFY(client);
    QVERIFY(client->capture(QStringLiteral("lonely"), std::nullopt).ok());
    QTRY_COMPARE_WITH_TIMEOUT(eventNames(server.events()), (QStringList { u"$identify"_s, u"lonely"_s }), 10000);
}

void TestPostHogClient::refusesEventsBeyondTheQueueBound()
{
    CaptureHttpServer server;
    PostHogClient::Options options = testOptions();
    // The identification, a and the screen event fill the queue, so b is the first to be refused.
    options.maxQueueSize = 3;
    auto client = readyClient(server.url(), options);
    QVERIFY(client);
    QVERIFY(client->capture(QStringLiteral("a"), std::nullopt).ok());
    QVERIFY(client->screen(QStringLiteral("/")).ok());
    const AnalyticsResult refused = client->capture(QStringLiteral("b"), std::nullopt);
    QVERIFY(!refused.ok());
    QVERIFY(refused.error->contains(QStringLiteral("full")));
    // Screen events count against the same bound as captured ones.
    QVERIFY(!client->screen(QStringLiteral("/x")).ok());

    // Room again once the queue has gone out.
    client->flush();
    QTRY_COMPARE_WITH_TIMEOUT(client->pendingCount(), 0, 10000);
    QVERIFY(client->capture(QStringLiteral("c"), std::nullopt).ok());
    // Neither b nor /x is here: a refused event is not kept for later. Event c is still waiting,
    // since nothing has sent it yet.
    QCOMPARE(eventNames(server.events()), (QStringList { u"$identify"_s, u"a"_s, u"$screen"_s }));
}

void TestPostHogClient::refusesBeforeSetUpAndIdentification()
{
    PostHogClient client(testOptions());
    QVERIFY(!client.capture(QStringLiteral("early"), std::nullopt).ok());
    QVERIFY(!client.screen(QStringLiteral("/")).ok());
    // identify also needs a finished set-up and reports the failure in its result.
    QVERIFY(!QCoro::waitFor(client.identify(QStringLiteral("anonymous_1"), {})).ok());

    // No CaptureHttpServer stands behind this address, yet set-up succeeds: it does not wait for
    // an answer from the host.
    QVERIFY(setUpClient(client, QStringLiteral("http://127.0.0.1:9")).ok());
    QVERIFY(!client.capture(QStringLiteral("not_identified"), std::nullopt).ok());
    QVERIFY(!client.capture(QString(), std::nullopt).ok());
    // The refused events must not have entered the queue.
    QCOMPARE(client.pendingCount(), 0);
}

void TestPostHogClient::shutdownDeliversWhatIsQueued()
{
    CaptureHttpServer server({ 503 }); // even a batch waiting for its retry gets out at exit
    PostHogClient::Options options = testOptions();
    // With an hour between attempts the ordinary retry cannot come during the test, so a second
    // send can only be the work of shutdown.
    options.retryDelay = 1h;
    options.maxRetryDelay = 1h;
    auto client = readyClient(server.url(), options);
    QVERIFY(client);
    QVERIFY(client->capture(QStringLiteral("early"), std::nullopt).ok());
    client->flush();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 10000);
    QVERIFY(client->capture(QStringLiteral("update_service_stopped"), std::nullopt).ok());

    client->shutdown();
    // Compared at once, without QTRY: the queue must already be empty when shutdown returns.
    QCOMPARE(client->pendingCount(), 0);
    QStringList names;
    // Request 0 is the one answered with 503. The names are gathered over all later requests, so
    // it does not matter how shutdown splits the events into batches.
    for (qsizetype i = 1; i < server.requests.size(); ++i)
        names += eventNames(server.requests[i].batch());
    QCOMPARE(names, (QStringList { u"$identify"_s, u"early"_s, u"update_service_stopped"_s }));

    // After shutdown nothing would send an event any more, so capture refuses it instead of
    // queueing it.
    const AnalyticsResult late = client->capture(QStringLiteral("late"), std::nullopt);
    QVERIFY(!late.ok());
}

void TestPostHogClient::shutdownGivesUpOnASilentServer()
{
    CaptureHttpServer server({}, true);
    PostHogClient::Options options = testOptions();
    // Much shorter than the request timeout of 5 s, so it is this limit that ends the wait.
    options.shutdownTimeout = 100ms;
    auto client = readyClient(server.url(), options);
    QVERIFY(client);
    QVERIFY(client->capture(QStringLiteral("unheard"), std::nullopt).ok());
    client->shutdown(); // returns although nobody answers
    // Events that could not be delivered are given up, not left in the queue.
    QCOMPARE(client->pendingCount(), 0);
    // The request did go out, and only once: silence until the limit leads to no second send.
    QCOMPARE(server.requests.size(), 1);
}

QTEST_GUILESS_MAIN(TestPostHogClient)
#include "tst_posthogclient.moc"
