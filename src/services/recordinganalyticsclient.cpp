/*
 * Puts a client into an AnalyticsService that stores what it receives in memory and sends nothing.
 * install creates it, resets the service around it and runs init; from then on events and screen
 * views land in m_records in order of arrival, and the query methods filter that list by kind.
 * Each call looks at its staged failure first, and a call that fails this way leaves no trace in
 * the lists.
 */
#include "services/recordinganalyticsclient.h"

#include "platform/platform.h"
#include "services/analyticsservice.h"

#include <QByteArray>

namespace lumarquill
{
RecordedAnalyticsEvent RecordedAnalyticsEvent::event(const QString &name)
{
    return { Kind::Event, name, std::nullopt };
}

// An event with an empty map is not equal to one built by the overload above without a map,
// because the comparison includes whether the optional is set.
RecordedAnalyticsEvent RecordedAnalyticsEvent::event(const QString &name, const AnalyticsProperties &properties)
{
    return { Kind::Event, name, properties };
}

RecordedAnalyticsEvent RecordedAnalyticsEvent::screenView(const QString &screenName)
{
    return { Kind::Screen, screenName, std::nullopt };
}

// Gives "screen Home" for a screen view and "app_started (no property map)" for an event sent
// without a map.
QString RecordedAnalyticsEvent::toDebugString() const
{
    if (kind == Kind::Screen)
        return QStringLiteral("screen ") + name;
    return name + (properties ? u' ' + properties->toDebugString() : QStringLiteral(" (no property map)"));
}

// Qt Test finds this overload through the argument's namespace and prints the text when a
// comparison fails. qstrdup allocates with new[], so whoever receives the pointer has to release
// it with delete[].
char *toString(const RecordedAnalyticsEvent &event)
{
    return qstrdup(event.toDebugString().toUtf8().constData());
}

std::shared_ptr<RecordingAnalyticsClient> RecordingAnalyticsClient::install(AnalyticsService &service)
{
    // The returned pointer shares ownership, so a test can still read the records after the
    // service has let go of its client.
    auto client = std::make_shared<RecordingAnalyticsClient>();
    service.resetForTesting({
        .release = false,
        // An environment without DISABLE_POSTHOG: enabled in every kind of build.
        .environment = [](const QString &) { return std::optional<QString>(); },
        .appVersion =
            [] {
                // Evaluated whenever the service asks, not once at install, so a version
                // registered with the platform later is picked up. An empty one falls back to the
                // built-in version.
                const AppVersionInfo registered = Platform::instance().appVersion().current();
                return registered.version.isEmpty() ? BuiltInAppVersion().current() : registered;
            },
        .currentMSecsSinceEpoch = [] { return qint64(1709993131000); },
        .client = client,
    });
    // The recording client never suspends, so init has finished when it returns.
    [[maybe_unused]] const QCoro::Task<> init = service.init();
    client->m_records.clear();
    return client;
}

std::shared_ptr<RecordingAnalyticsClient> RecordingAnalyticsClient::install()
{
    return install(AnalyticsService::instance());
}

// The body has no co_await, so the task is complete when the call returns; install depends on
// this, and on the same in identify.
QCoro::Task<AnalyticsResult> RecordingAnalyticsClient::setUp(AnalyticsClientConfig config)
{
    if (m_setUpFailure)
        co_return AnalyticsResult::failure(*m_setUpFailure);
    m_config = std::move(config);
    co_return AnalyticsResult::success();
}

QCoro::Task<AnalyticsResult> RecordingAnalyticsClient::identify(QString distinctId, AnalyticsProperties personProperties)
{
    if (m_identifyFailure)
        co_return AnalyticsResult::failure(*m_identifyFailure);
    m_identifications.append({ std::move(distinctId), std::move(personProperties) });
    co_return AnalyticsResult::success();
}

AnalyticsResult RecordingAnalyticsClient::capture(const QString &eventName, const std::optional<AnalyticsProperties> &properties)
{
    if (m_captureFailure)
        return AnalyticsResult::failure(*m_captureFailure);
    // The optional is stored as it came, so a missing map stays distinguishable from an empty one.
    m_records.append({ RecordedAnalyticsEvent::Kind::Event, eventName, properties });
    return AnalyticsResult::success();
}

AnalyticsResult RecordingAnalyticsClient::screen(const QString &screenName)
{
    if (m_screenFailure)
        return AnalyticsResult::failure(*m_screenFailure);
    m_records.append(RecordedAnalyticsEvent::screenView(screenName));
    return AnalyticsResult::success();
}

// Returns copies, which a later clear() does not affect.
QList<RecordedAnalyticsEvent> RecordingAnalyticsClient::events() const
{
    QList<RecordedAnalyticsEvent> result;
    for (const RecordedAnalyticsEvent &record : m_records) {
        if (record.kind == RecordedAnalyticsEvent::Kind::Event)
            result.append(record);
    }
    return result;
}

QStringList RecordingAnalyticsClient::eventNames() const
{
    QStringList names;
    for (const RecordedAnalyticsEvent &record : m_records) {
        if (record.kind == RecordedAnalyticsEvent::Kind::Event)
            names.append(record.name);
    }
    return names;
}

QStringList RecordingAnalyticsClient::screens() const
{
    QStringList names;
    for (const RecordedAnalyticsEvent &record : m_records) {
        if (record.kind == RecordedAnalyticsEvent::Kind::Screen)
            names.append(record.name);
    }
    return names;
}

// Staged failures and the configuration from setUp stay as they are.
void RecordingAnalyticsClient::clear()
{
    m_records.clear();
    m_identifications.clear();
}
}
