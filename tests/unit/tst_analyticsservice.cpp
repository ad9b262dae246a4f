/*
 * Tests AnalyticsService from its enablement rules through to the HTTP requests it causes. Most
 * tests use a Fixture, whose recording client keeps what the service hands over, so the outcome
 * can be compared without a network. The delivery tests use a PostHogFixture with the real client
 * and a local server or a closed port. In both, the environment, version and clock are injected,
 * and init has to succeed before events get through. ConsoleCapture collects the messages, since
 * the service reports failures there and not to its caller.
 */
#include "capturehttpserver.h"
#include "consolecapture.h"
#include "runningsystem.h"
#include "services/analyticsservice.h"
#include "services/posthogclient.h"
#include "services/recordinganalyticsclient.h"

#include <QTest>

using namespace lumarquill;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace
{
using Event = RecordedAnalyticsEvent;
using Environment = QMap<QString, QString>;

// A distinctive text, so that a leak into a console line can be searched for.
const QString testKey = u"phc_never_print_this_key"_s;

// A service on a recording client, in a build of the given kind, reading the given (changeable) environment.
struct Fixture {
    // The lookup holds its own reference to the shared map, so a test can change a variable after
    // the service was built. A name that is absent gives nullopt, which the service treats
    // differently from a name set to an empty text. The fixed clock makes the distinct id
    // predictable: anonymous_1709993131000.
    explicit Fixture(bool release = false, Environment variables = {})
        : environment(std::make_shared<Environment>(std::move(variables)))
        , service({
              .release = release,
              .environment
              = [env = environment](const QString &name) { return env->contains(name) ? std::optional(env->value(name)) : std::nullopt; },
              .appVersion =
                  [] {
                      return AppVersionInfo { u"2.3.4"_s, u"56"_s };
                  },
              .currentMSecsSinceEpoch = [] { return qint64(1709993131000); },
              .client = client,
          })
    { }

    // Blocks until the init coroutine has finished, so tests can check its result on the next
    // line.
    void init() { QCoro::waitFor(service.init()); }

    // Members are built in the order of their declaration, and the service copies both pointers
    // while it is constructed. The client and the environment must therefore stay above it.
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    std::shared_ptr<Environment> environment;
    AnalyticsService service;
};

// A service on the real PostHog client, pointed at the given host through the environment.
struct PostHogFixture {
    // The lookup knows just the key and the host. DISABLE_POSTHOG is therefore not set, which
    // leaves the service enabled.
    explicit PostHogFixture(const QString &host)
    {
        PostHogClient::Options options;
        options.flushInterval = 1h; // the test decides when to send
        // Delays of a few milliseconds keep the test with a failed first delivery short.
        options.retryDelay = 1ms;
        options.maxRetryDelay = 5ms;
        // Upper limit for the wait at shutdown, which the dead endpoint test runs into.
        options.shutdownTimeout = 100ms;
        client = std::make_shared<PostHogClient>(options);
        service = std::make_unique<AnalyticsService>(AnalyticsService::Dependencies {
            .release = true,
            .environment = [host](const QString &name) -> std::optional<QString> {
                if (name == u"POSTHOG_API_KEY"_s)
                    return testKey;
                if (name == u"POSTHOG_HOST"_s)
                    return host;
                return std::nullopt;
            },
            .appVersion =
                [] {
                    return AppVersionInfo { u"2.3.4"_s, u"56"_s };
                },
            .currentMSecsSinceEpoch = [] { return qint64(1709993131000); },
            .client = client,
        });
    }

    // The same object the service holds, kept here so that tests can flush it and read its pending
    // count.
    std::shared_ptr<PostHogClient> client;
    std::unique_ptr<AnalyticsService> service;
};

// Keeps the order of the batch. An event without a name shows up as an empty string and so fails
// the comparison.
QStringList names(const QList<QJsonObject> &events)
{
    QStringList result;
    for (const QJsonObject &event : events)
        result.append(event.value(u"event"_s).toString());
    return result;
}
}

class TestAnalyticsService : public QObject
{
    Q_OBJECT

private slots:
    void enablement_data();
    void enablement();
    void enablementIsReadAtEveryCall();
    void initIdentifiesAndAnnouncesTheStart();
    void distinctIdFollowsTheClock();
    void initFailures_data();
    void initFailures();
    void dropsEverythingWithoutASuccessfulInit();
    void forwardsEventsWithTheirPropertiesInOrder();
    void handOverFailuresGoToTheConsole();
    void loosePropertiesFromScripts_data();
    void loosePropertiesFromScripts();
    void recordingClientOnTheProcessWideService();
    void deliversToACaptureEndpoint();
    void missingKeyFailsInitWithoutShowingSecrets_data();
    void missingKeyFailsInitWithoutShowingSecrets();
    void neverWaitsOnADeadEndpoint_data();
    void neverWaitsOnADeadEndpoint();
};

void TestAnalyticsService::enablement_data()
{
    QTest::addColumn<bool>("release");
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("consoleLine");

    // The two kinds of build read the variable in opposite ways. A release is disabled only by
    // "true" in upper or lower case, without trimming, so "1" and " true" leave it enabled.
    // Another build is disabled by any value that is set, even an empty one, except "false" in
    // upper or lower case.
    const std::optional<QString> notSet;
    auto v = [](const QString &text) { return std::optional(text); };
    QTest::newRow("release, not set") << true << notSet << true << QString();
    QTest::newRow("release, true") << true << v(u"true"_s) << false << u"PostHog is disabled. Production: true, DISABLE_POSTHOG: true"_s;
    // The message repeats the value as it was set, not in lower case.
    QTest::newRow("release, TRUE") << true << v(u"TRUE"_s) << false << u"PostHog is disabled. Production: true, DISABLE_POSTHOG: TRUE"_s;
    QTest::newRow("release, empty") << true << v(QString()) << true << QString();
    QTest::newRow("release, 1") << true << v(u"1"_s) << true << QString();
    QTest::newRow("release, false") << true << v(u"false"_s) << true << QString();
    QTest::newRow("release, padded true") << true << v(u" true"_s) << true << QString();
    QTest::newRow("other, not set") << false << notSet << true << QString();
    QTest::newRow("other, true") << false << v(u"true"_s) << false << u"PostHog is disabled. Production: false, DISABLE_POSTHOG: true"_s;
    QTest::newRow("other, TRUE") << false << v(u"TRUE"_s) << false << u"PostHog is disabled. Production: false, DISABLE_POSTHOG: TRUE"_s;
    QTest::newRow("other, empty") << false << v(QString()) << false << u"PostHog is disabled. Production: false, DISABLE_POSTHOG: "_s;
    QTest::newRow("other, 1") << false << v(u"1"_s) << false << u"PostHog is disabled. Production: false, DISABLE_POSTHOG: 1"_s;
    QTest::newRow("other, false") << false << v(u"false"_s) << true << QString();
    QTest::newRow("other, FaLsE") << false << v(u"FaLsE"_s) << true << QString();
}

void TestAnalyticsService::enablement()
{
    QFETCH(bool, release);
    QFETCH(std::optional<QString>, value);
    QFETCH(bool, enabled);
    QFETCH(QString, consoleLine);

    // No value means no entry in the map, which keeps "not set" apart from "empty".
    Fixture fixture(release, value ? Environment { { u"DISABLE_POSTHOG"_s, *value } } : Environment {});
    // Holds before init: being enabled depends on the build and the environment, not on the state
    // of the service.
    QCOMPARE(fixture.service.isEnabled(), enabled);

    ConsoleCapture console;
    fixture.init();
    // When disabled, this call must add no line of its own: the single line expected below comes
    // from init.
    fixture.service.capture(u"search_cleared"_s);
    QCOMPARE(fixture.service.isInitialized(), enabled);
    if (enabled) {
        QVERIFY(console.lines.isEmpty());
        // init itself sends app_started, so it comes before the event of this test.
        QCOMPARE(fixture.client->eventNames(), (QStringList { u"app_started"_s, u"search_cleared"_s }));
    } else {
        QCOMPARE(console.lines, QStringList { consoleLine });
        QVERIFY(fixture.client->records().isEmpty());
        QVERIFY(fixture.client->identifications().isEmpty());
        // No configuration was recorded, so the client was not even set up.
        QVERIFY(!fixture.client->config());
    }
}

void TestAnalyticsService::enablementIsReadAtEveryCall()
{
    Fixture fixture;
    fixture.init();
    QVERIFY(fixture.service.isInitialized());

    ConsoleCapture console;
    // The service is already initialized here; the variable alone makes it drop the next two
    // calls, and without a message.
    fixture.environment->insert(u"DISABLE_POSTHOG"_s, u"true"_s);
    fixture.service.capture(u"dropped"_s);
    fixture.service.screen(u"/dropped"_s);
    // Once the variable is gone, events flow again without a second init.
    fixture.environment->remove(u"DISABLE_POSTHOG"_s);
    fixture.service.capture(u"kept"_s);
    QCOMPARE(fixture.client->records(), (QList<Event> { Event::event(u"app_started"_s), Event::event(u"kept"_s) }));
    QVERIFY(console.lines.isEmpty());
}

void TestAnalyticsService::initIdentifiesAndAnnouncesTheStart()
{
    Fixture fixture(false, { { u"POSTHOG_API_KEY"_s, testKey }, { u"POSTHOG_HOST"_s, u"https://eu.i.posthog.com"_s } });
    ConsoleCapture console;
    fixture.init();
    fixture.init(); // a second start changes nothing

    QVERIFY(fixture.service.isInitialized());
    // init ran twice, but the person was identified once, and the record list below holds a single
    // app_started.
    QCOMPARE(fixture.client->identifications().size(), 1);
    const RecordingAnalyticsClient::Identification identification = fixture.client->identifications().first();
    // The prefix followed by the injected clock's milliseconds.
    QCOMPARE(identification.distinctId, u"anonymous_1709993131000"_s);
    QCOMPARE(identification.personProperties,
        (AnalyticsProperties {
            { u"version"_s, u"2.3.4" }, { u"buildNumber"_s, u"56" }, { u"data_source"_s, u"desktop_app" }, { u"platform"_s, runningPlatform } }));
    QCOMPARE(fixture.client->records(), QList<Event> { Event::event(u"app_started"_s) });
    // An event sent without properties has no map at all, which is not the same as having an empty
    // one.
    QVERIFY(!fixture.client->records().first().hasPropertyMap());

    const std::optional<AnalyticsClientConfig> config = fixture.client->config();
    QVERIFY(config);
    // Key and host come from the environment, the version from the injected version function.
    QCOMPARE(config->apiKey, testKey);
    QCOMPARE(config->host, u"https://eu.i.posthog.com"_s);
    QCOMPARE(config->appVersion, u"2.3.4"_s);
    QVERIFY(console.lines.isEmpty());
}

void TestAnalyticsService::distinctIdFollowsTheClock()
{
    // Two starts a second apart are two different anonymous persons.
    QStringList ids;
    for (const qint64 now : { qint64(1709993131000), qint64(1709993132000) }) {
        Fixture fixture;
        // Swaps the dependencies for ones with another clock. It must come before init, which
        // reads the clock for the id.
        fixture.service.resetForTesting({
            .release = false,
            .environment = {},
            .appVersion =
                [] {
                    return AppVersionInfo { u"1.0.0"_s, QString() };
                },
            .currentMSecsSinceEpoch = [now] { return now; },
            .client = fixture.client,
        });
        fixture.init();
        // value(0) gives a default entry if nothing was identified, so a failed init ends in a
        // failed comparison and not in an access past the end of the list.
        ids.append(fixture.client->identifications().value(0).distinctId);
        QCOMPARE(fixture.client->identifications().value(0).personProperties.value(u"buildNumber"_s), AnalyticsValue(QString()));
    }
    QCOMPARE(ids, (QStringList { u"anonymous_1709993131000"_s, u"anonymous_1709993132000"_s }));
}

void TestAnalyticsService::initFailures_data()
{
    QTest::addColumn<QString>("failingStep");
    QTest::addColumn<QString>("consoleLine");

    // init can fail in the client's set-up, in its identify call or for want of a version. Each
    // ends in one console line with the same opening and its own reason.
    QTest::newRow("set-up") << u"setUp"_s << u"Failed to initialize PostHog: no key here"_s;
    QTest::newRow("identify") << u"identify"_s << u"Failed to initialize PostHog: no key here"_s;
    QTest::newRow("version") << u"version"_s << u"Failed to initialize PostHog: the application version is not available"_s;
}

void TestAnalyticsService::initFailures()
{
    QFETCH(QString, failingStep);
    QFETCH(QString, consoleLine);

    Fixture fixture;
    if (failingStep == u"setUp"_s)
        fixture.client->failSetUp(u"no key here"_s);
    if (failingStep == u"identify"_s)
        fixture.client->failIdentify(u"no key here"_s);
    if (failingStep == u"version"_s) {
        // The version comes from a dependency, not from the client, so this failure needs a new
        // set of dependencies with an empty version.
        fixture.service.resetForTesting({
            .release = false,
            .environment = {},
            .appVersion = [] { return AppVersionInfo(); },
            .currentMSecsSinceEpoch = {},
            .client = fixture.client,
        });
    }

    ConsoleCapture console;
    fixture.init();
    QVERIFY(!fixture.service.isInitialized());

    // Afterwards everything is dropped in silence, and the client would work again.
    fixture.client->failSetUp(std::nullopt);
    // With both failures lifted, an empty record list shows that the service dropped the events,
    // not that the client refused them.
    fixture.client->failIdentify(std::nullopt);
    fixture.service.capture(u"prompt_copied"_s, { { u"prompt_id"_s, u"p1" } });
    fixture.service.screen(u"/"_s);
    // One line from init, and none from the two dropped calls.
    QCOMPARE(console.lines, QStringList { consoleLine });
    QVERIFY(fixture.client->records().isEmpty());
}

void TestAnalyticsService::dropsEverythingWithoutASuccessfulInit()
{
    ConsoleCapture console;
    Fixture early;
    // init has not been called on this service, so nothing may reach the client in any of the ways
    // to send.
    early.service.capture(u"search_cleared"_s);
    early.service.capture(u"search_performed"_s, { { u"query_length"_s, 3 } });
    early.service.captureVariant(u"bad_properties"_s, QVariant(1.5));
    early.service.screen(u"/"_s);
    QVERIFY(early.client->records().isEmpty());

    // "True" in mixed case disables a release as well.
    Fixture disabled(true, { { u"DISABLE_POSTHOG"_s, u"True"_s } });
    disabled.init();
    console.lines.clear(); // the disabled notice of init itself
    disabled.service.capture(u"search_cleared"_s);
    // A plain number is not a valid set of properties, but the call is dropped before they are
    // examined, so no complaint appears.
    disabled.service.captureVariant(u"bad_properties"_s, QVariant(1.5));
    disabled.service.screen(u"/"_s);
    QVERIFY(disabled.client->records().isEmpty());
    QVERIFY(console.lines.isEmpty());
}

void TestAnalyticsService::forwardsEventsWithTheirPropertiesInOrder()
{
    Fixture fixture;
    fixture.init();
    // Removes the app_started of init, so the records begin with the first call below.
    fixture.client->clear();

    fixture.service.screen(u"/"_s);
    // The counts go in as int and qsizetype and are expected as plain int: the width of the type
    // makes no difference to the stored value.
    fixture.service.capture(u"next_page_clicked"_s, { { u"page"_s, 2 }, { u"total_pages"_s, qsizetype(5) } });
    fixture.service.capture(u"tag_filter_toggled"_s, { { u"tag"_s, u"写作" }, { u"selected"_s, true } });
    // 5,000,000,000 is beyond the 2,147,483,647 that a 32-bit int can hold, so a narrowing on the
    // way would show.
    fixture.service.capture(
        u"update_download_completed"_s, { { u"file_path"_s, u"/tmp/setup.exe" }, { u"file_size"_s, qint64(5'000'000'000) } });
    // A property without value is left out; the event still carries its (now empty) map.
    fixture.service.capture(u"export_json_completed"_s, { { u"file_path"_s, std::optional<QString>() } });
    // Sent without properties, so it is expected without a map, while the event before it keeps an
    // empty one.
    fixture.service.capture(u"search_cleared"_s);

    const QList<Event> expected {
        Event::screenView(u"/"_s),
        Event::event(u"next_page_clicked"_s, { { u"page"_s, 2 }, { u"total_pages"_s, 5 } }),
        Event::event(u"tag_filter_toggled"_s, { { u"tag"_s, u"写作" }, { u"selected"_s, true } }),
        Event::event(u"update_download_completed"_s, { { u"file_path"_s, u"/tmp/setup.exe" }, { u"file_size"_s, qint64(5'000'000'000) } }),
        Event::event(u"export_json_completed"_s, AnalyticsProperties()),
        Event::event(u"search_cleared"_s),
    };
    QCOMPARE(fixture.client->records(), expected);
    QCOMPARE(fixture.client->screens(), QStringList { u"/"_s });
    // The screen view was recorded first, yet the first entry here is next_page_clicked: events()
    // leaves screen views out.
    QCOMPARE(fixture.client->events().first().properties->keys(), (QStringList { u"page"_s, u"total_pages"_s }));
}

void TestAnalyticsService::handOverFailuresGoToTheConsole()
{
    Fixture fixture;
    fixture.init();
    fixture.client->clear();

    ConsoleCapture console;
    // The client now refuses both kinds of call. The service has to catch this, as the caller of
    // capture or screen gets no error.
    fixture.client->failCapture(u"the queue is full"_s);
    fixture.client->failScreen(u"the queue is full"_s);
    fixture.service.capture(u"prompt_copied"_s, { { u"prompt_id"_s, u"p1" }, { u"content_length"_s, 10 } });
    fixture.service.screen(u"PromptEditorDialog"_s);
    // Only capture works again from here; the next event gets through without a new init.
    fixture.client->failCapture(std::nullopt);
    fixture.service.capture(u"prompt_deleted"_s, { { u"prompt_id"_s, u"p1" } });

    // Each message names the event or screen and the reason, but none of the properties.
    QCOMPARE(console.lines,
        (QStringList { u"Failed to capture event prompt_copied: the queue is full"_s,
            u"Failed to capture screen PromptEditorDialog: the queue is full"_s }));
    // The refused event is lost: it is neither recorded nor sent again later.
    QCOMPARE(fixture.client->eventNames(), QStringList { u"prompt_deleted"_s });
}

void TestAnalyticsService::loosePropertiesFromScripts_data()
{
    QTest::addColumn<QVariant>("properties");
    QTest::addColumn<std::optional<AnalyticsProperties>>("expected");
    QTest::addColumn<QString>("consoleLine");

    using Pair = QVariantList;
    // An invalid QVariant means the event has no map, so it goes out like a plain capture without
    // properties.
    QTest::newRow("no map") << QVariant() << std::optional<AnalyticsProperties>() << QString();
    // A list of pairs keeps the order of the script: zeta, alpha, mid, which sorting would change.
    QTest::newRow("pairs keep their order") << QVariant(QVariantList { Pair { u"zeta"_s, 1 }, Pair { u"alpha"_s, u"x"_s },
        Pair { u"mid"_s, true } }) << std::optional(AnalyticsProperties { { u"zeta"_s, 1 }, { u"alpha"_s, u"x" }, { u"mid"_s, true } })
                                            << QString();
    // Script numbers may arrive as doubles. 2.0 has no fraction and becomes 2, while a null value
    // drops its property but not the event.
    QTest::newRow("whole doubles are numbers, null is left out")
        << QVariant(QVariantList { Pair { u"page"_s, 2.0 }, Pair { u"file_path"_s, QVariant::fromValue(nullptr) } })
        << std::optional(AnalyticsProperties { { u"page"_s, 2 } }) << QString();
    // QVariantMap sorts by key, so b, a arrives as a, b. A script that cares about order has to
    // pass pairs.
    QTest::newRow("map comes sorted") << QVariant(QVariantMap { { u"b"_s, 1 }, { u"a"_s, false } })
                                      << std::optional(AnalyticsProperties { { u"a"_s, false }, { u"b"_s, 1 } }) << QString();
    // 1.5 cannot be stored as a whole number. One bad property rejects the whole event, and the
    // message names its key.
    QTest::newRow("fraction")
        << QVariant(QVariantList { Pair { u"ratio"_s, 1.5 } }) << std::optional<AnalyticsProperties>()
        << u"Failed to capture event custom_event: the property \"ratio\" is not text, a whole number or a truth value"_s;
    QTest::newRow("nested list")
        << QVariant(QVariantList { Pair { u"tags"_s, QVariantList { u"a"_s } } }) << std::optional<AnalyticsProperties>()
        << u"Failed to capture event custom_event: the property \"tags\" is not text, a whole number or a truth value"_s;
    // The outer list is fine, but its elements are a text and a number, not lists of two.
    QTest::newRow("not pairs") << QVariant(QVariantList { u"page"_s, 2 }) << std::optional<AnalyticsProperties>()
                               << u"Failed to capture event custom_event: the properties are not a list of [key, value] pairs"_s;
    QTest::newRow("plain text")
        << QVariant(u"page=2"_s) << std::optional<AnalyticsProperties>()
        << u"Failed to capture event custom_event: the properties are neither a map nor a list of [key, value] pairs"_s;
}

void TestAnalyticsService::loosePropertiesFromScripts()
{
    QFETCH(QVariant, properties);
    QFETCH(std::optional<AnalyticsProperties>, expected);
    QFETCH(QString, consoleLine);

    Fixture fixture;
    fixture.init();
    fixture.client->clear();
    ConsoleCapture console;
    fixture.service.captureVariant(u"custom_event"_s, properties);

    // An empty console line marks the rows whose event is accepted.
    if (consoleLine.isEmpty()) {
        QVERIFY(console.lines.isEmpty());
        QCOMPARE(fixture.client->records(), (QList<Event> { { Event::Kind::Event, u"custom_event"_s, expected } }));
    } else {
        QCOMPARE(console.lines, QStringList { consoleLine });
        QVERIFY(fixture.client->records().isEmpty());
    }
}

void TestAnalyticsService::recordingClientOnTheProcessWideService()
{
    ConsoleCapture console;
    // Puts a new recorder on the process-wide service and initializes it: one identification is
    // found below, although this test does not call init.
    const std::shared_ptr<RecordingAnalyticsClient> recorder = RecordingAnalyticsClient::install();
    AnalyticsService::instance().capture(u"new_prompt_button_clicked"_s);
    AnalyticsService::instance().screen(u"/"_s);
    // The app_started of that init is not in the list, so a test sees only its own events.
    QCOMPARE(recorder->records(), (QList<Event> { Event::event(u"new_prompt_button_clicked"_s), Event::screenView(u"/"_s) }));
    QCOMPARE(recorder->identifications().size(), 1);
    QVERIFY(console.lines.isEmpty());

    // A second install starts from a clean slate.
    const std::shared_ptr<RecordingAnalyticsClient> next = RecordingAnalyticsClient::install();
    AnalyticsService::instance().capture(u"search_cleared"_s);
    QCOMPARE(next->eventNames(), QStringList { u"search_cleared"_s });
    // The first recorder keeps its two records and receives nothing more once it has been
    // replaced.
    QCOMPARE(recorder->records().size(), 2);
}

void TestAnalyticsService::deliversToACaptureEndpoint()
{
    CaptureHttpServer server({ 500 }); // the first delivery fails and is retried
    PostHogFixture fixture(server.url());
    ConsoleCapture console;

    QCoro::waitFor(fixture.service->init());
    QVERIFY(fixture.service->isInitialized());
    fixture.service->screen(u"/"_s);
    fixture.service->capture(u"search_performed"_s, { { u"query_length"_s, 4 } });
    fixture.service->capture(u"search_cleared"_s);
    fixture.service->capture(u"export_json_completed"_s, { { u"file_path"_s, std::optional<QString>() } });
    // Needed because the flush interval is an hour; without it nothing would be sent during the
    // test.
    fixture.client->flush();
    // Runs the event loop until both requests are in: the one answered with 500 and its retry.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 2, 10000);
    // The server sees the request before the client sees the answer, so the queue may need a
    // little longer to empty.
    QTRY_COMPARE(fixture.client->pendingCount(), 0);
    // A delivery that succeeds on retry is not reported.
    QVERIFY(console.lines.isEmpty());

    QCOMPARE(server.requests[0].body, server.requests[1].body); // the retry carries the very same batch
    QCOMPARE(server.requests[1].json().value(u"api_key"_s).toString(), testKey);
    const QList<QJsonObject> events = server.requests[1].batch();
    // One batch in the order of the calls, led by the two events of init.
    QCOMPARE(names(events),
        (QStringList {
            u"$identify"_s, u"app_started"_s, u"$screen"_s, u"search_performed"_s, u"search_cleared"_s, u"export_json_completed"_s }));
    for (const QJsonObject &event : events)
        QCOMPARE(event.value(u"distinct_id"_s).toString(), u"anonymous_1709993131000"_s);

    // Properties of the event at the given place in the batch, by the order checked above: 0 is
    // $identify and 5 is export_json_completed.
    auto properties = [&](int index) { return events[index].value(u"properties"_s).toObject(); };
    QCOMPARE(properties(0).value(u"$set"_s).toObject(),
        (QJsonObject { { u"version"_s, u"2.3.4"_s }, { u"buildNumber"_s, u"56"_s }, { u"data_source"_s, u"desktop_app"_s },
            { u"platform"_s, runningPlatform } }));
    // app_started was captured before any screen was shown.
    QVERIFY(!properties(1).contains(u"$screen_name"_s));
    QCOMPARE(properties(2).value(u"$screen_name"_s).toString(), u"/"_s);
    // The current screen is added to events that carry a property map. search_performed has one,
    // and export_json_completed has an empty one that still counts, but search_cleared has none
    // and so gets no screen name.
    QCOMPARE(properties(3).value(u"$screen_name"_s).toString(), u"/"_s);
    QCOMPARE(properties(3).value(u"query_length"_s).toInteger(), 4);
    QVERIFY(!properties(4).contains(u"$screen_name"_s));
    QCOMPARE(properties(5).value(u"$screen_name"_s).toString(), u"/"_s);
    // A property without a value does not appear in the request, not even as null.
    QVERIFY(!properties(5).contains(u"file_path"_s));

    // At exit the last events still go out.
    fixture.service->capture(u"update_service_stopped"_s);
    fixture.service->shutdown();
    // Read without waiting: the request must have arrived by the time shutdown returns.
    QCOMPARE(names(server.requests.last().batch()), QStringList { u"update_service_stopped"_s });
}

void TestAnalyticsService::missingKeyFailsInitWithoutShowingSecrets_data()
{
    QTest::addColumn<Environment>("variables");
    QTest::addColumn<QString>("reason");

    // The reason is only a part of the expected message, enough to tell a missing key from a host
    // problem.
    QTest::newRow("no key") << Environment { { u"POSTHOG_HOST"_s, u"https://eu.i.posthog.com"_s } } << u"project key"_s;
    // An empty key is treated like one that is not set.
    QTest::newRow("empty key") << Environment { { u"POSTHOG_API_KEY"_s, QString() }, { u"POSTHOG_HOST"_s, u"https://eu.i.posthog.com"_s } }
                               << u"project key"_s;
    QTest::newRow("no host") << Environment { { u"POSTHOG_API_KEY"_s, testKey } } << u"host"_s;
    QTest::newRow("bad host") << Environment { { u"POSTHOG_API_KEY"_s, testKey }, { u"POSTHOG_HOST"_s, u"posthog.example"_s } }
                              << u"host"_s;
}

void TestAnalyticsService::missingKeyFailsInitWithoutShowingSecrets()
{
    QFETCH(Environment, variables);
    QFETCH(QString, reason);

    auto client = std::make_shared<PostHogClient>();
    AnalyticsService service({
        .release = true,
        .environment
        = [variables](const QString &name) { return variables.contains(name) ? std::optional(variables.value(name)) : std::nullopt; },
        .appVersion =
            [] {
                return AppVersionInfo { u"2.3.4"_s, u"56"_s };
            },
        .currentMSecsSinceEpoch = {},
        .client = client,
    });
    ConsoleCapture console;
    QCoro::waitFor(service.init());
    // Comes after the failed init and must stay silent, as exactly one line is expected below.
    service.capture(u"search_cleared"_s);

    QVERIFY(!service.isInitialized());
    QCOMPARE(console.lines.size(), 1);
    QVERIFY2(console.lines.first().startsWith(u"Failed to initialize PostHog: "_s), qPrintable(console.lines.first()));
    QVERIFY2(console.lines.first().contains(reason), qPrintable(console.lines.first()));
    // In the two host rows a key is set, and the message about the host must not show it.
    QVERIFY(!console.lines.first().contains(testKey));
    // The event was dropped by the service and did not end up waiting in the client's queue.
    QCOMPARE(client->pendingCount(), 0);
}

void TestAnalyticsService::neverWaitsOnADeadEndpoint_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("server never answers") << true;
    QTest::newRow("nothing listens") << false;
}

void TestAnalyticsService::neverWaitsOnADeadEndpoint()
{
    QFETCH(bool, silent);

    // Filled only for the silent case; the other case needs an address with nobody behind it.
    std::optional<CaptureHttpServer> server;
    QString host;
    if (!silent) {
        // A port that was free a moment ago: connections to it are refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The port number is read while the probe still listens. The probe closes at the end of
        // this block, which leaves the port unused.
        host = u"http://127.0.0.1:%1"_s.arg(probe.serverPort());
    } else {
        // Accepts requests but leaves them unanswered, so a delivery stays open.
        server.emplace(QList<int> {}, true);
        host = server->url();
    }
    PostHogFixture fixture(host);
    ConsoleCapture console;

    // Finished on return, before any event loop ran: nothing was waited for.
    const QCoro::Task<> init = fixture.service->init();
    QVERIFY(init.isReady());
    QVERIFY(fixture.service->isInitialized());
    fixture.service->screen(u"/"_s);
    fixture.service->capture(u"search_cleared"_s);
    // Starts a delivery right away, so that shutdown meets one that cannot succeed.
    fixture.client->flush();
    // Waiting for the request makes sure the delivery is under way before shutdown. With nothing
    // listening there is no request to wait for.
    if (server)
        QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), 1, 10000);
    fixture.service->shutdown(); // bounded, even with nobody answering
    // Events that could not be delivered are given up at shutdown, not left in the queue.
    QCOMPARE(fixture.client->pendingCount(), 0);
    // Neither the failed delivery nor the events given up are reported on the console.
    QVERIFY(console.lines.isEmpty());
}

// The network code needs an event loop but no window, so a core application is enough and no
// display is required.
QTEST_GUILESS_MAIN(TestAnalyticsService)
#include "tst_analyticsservice.moc"
