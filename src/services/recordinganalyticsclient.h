#pragma once

#include "services/analyticsclient.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumarquill
{
class AnalyticsService;

// One event or screen view as the client received it.
struct RecordedAnalyticsEvent {
    enum class Kind { Event, Screen };

    Kind kind = Kind::Event;
    QString name; // event name, or screen name for a screen view
    std::optional<AnalyticsProperties> properties; // absent when the event was sent without a property map

    [[nodiscard]] bool hasPropertyMap() const { return properties.has_value(); }

    // Conveniences for building expected values in tests.
    [[nodiscard]] static RecordedAnalyticsEvent event(const QString &name);
    [[nodiscard]] static RecordedAnalyticsEvent event(const QString &name, const AnalyticsProperties &properties);
    [[nodiscard]] static RecordedAnalyticsEvent screenView(const QString &screenName);

    [[nodiscard]] QString toDebugString() const;

    friend bool operator==(const RecordedAnalyticsEvent &, const RecordedAnalyticsEvent &) = default;
};

[[nodiscard]] char *toString(const RecordedAnalyticsEvent &event);

// An analytics client that keeps everything it is handed, in order, so a test can check the exact events,
// properties and screen views. Failures can be staged to exercise the service's console lines.
class RecordingAnalyticsClient : public AnalyticsClient
{
public:
    struct Identification {
        QString distinctId;
        AnalyticsProperties personProperties;
    };

    // Puts a recording client in place of the given service's client (by default the process-wide one), with
    // analytics enabled, and runs init to completion. The app_started event init sends is forgotten, so a test
    // sees only its own events; the identification stays readable.
    static std::shared_ptr<RecordingAnalyticsClient> install(AnalyticsService &service);
    static std::shared_ptr<RecordingAnalyticsClient> install();

    QCoro::Task<AnalyticsResult> setUp(AnalyticsClientConfig config) override;
    QCoro::Task<AnalyticsResult> identify(QString distinctId, AnalyticsProperties personProperties) override;
    AnalyticsResult capture(const QString &eventName, const std::optional<AnalyticsProperties> &properties) override;
    AnalyticsResult screen(const QString &screenName) override;

    // Events and screen views in the order received.
    [[nodiscard]] const QList<RecordedAnalyticsEvent> &records() const { return m_records; }
    // Only the events (no screen views), and only their names.
    [[nodiscard]] QList<RecordedAnalyticsEvent> events() const;
    [[nodiscard]] QStringList eventNames() const;
    [[nodiscard]] QStringList screens() const;
    [[nodiscard]] const QList<Identification> &identifications() const { return m_identifications; }
    [[nodiscard]] std::optional<AnalyticsClientConfig> config() const { return m_config; }
    void clear();

    // Staged failures: the next calls of that kind fail with the text, until set back to nothing.
    void failSetUp(std::optional<QString> text) { m_setUpFailure = std::move(text); }
    void failIdentify(std::optional<QString> text) { m_identifyFailure = std::move(text); }
    void failCapture(std::optional<QString> text) { m_captureFailure = std::move(text); }
    void failScreen(std::optional<QString> text) { m_screenFailure = std::move(text); }

private:
    QList<RecordedAnalyticsEvent> m_records;
    QList<Identification> m_identifications;
    std::optional<AnalyticsClientConfig> m_config;
    std::optional<QString> m_setUpFailure;
    std::optional<QString> m_identifyFailure;
    std::optional<QString> m_captureFailure;
    std::optional<QString> m_screenFailure;
};
}
