/*
 * Gates usage events behind an enablement check and a one-time asynchronous start-up, then passes
 * them to the injected client. init() reads the version, sets the client up, identifies the run
 * and only then raises m_initialized, so its own first event passes the same gate as later ones.
 * Both capture() overloads and captureVariant() end in send(); screen() follows the same pattern
 * with another client call. Errors the client returns or throws there become console lines. Since
 * enablement is read again at each call, a changed variable can silence a service that is already
 * initialised.
 */
#include "services/analyticsservice.h"

#include "buildconfig.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "services/posthogclient.h"

#include <QDateTime>
#include <QPointer>
#include <QSysInfo>

#include <exception>

namespace lumarquill
{
namespace
{
const QString disableVariable = QStringLiteral("DISABLE_POSTHOG");

QString failureText(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is how the exception behind the pointer is reached. The pointer must not be
        // null, which holds here because callers pass std::current_exception() from inside a catch
        // block.
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}
}

AnalyticsService &AnalyticsService::instance()
{
    // The function-local static makes the first creation thread-safe. Version and clock are passed
    // as lambdas, so they are read when init() runs and not when the service is built.
    static AnalyticsService *service = new AnalyticsService({
        .release = build::release,
        .environment = environment::system(),
        .appVersion = [] { return Platform::instance().appVersion().current(); },
        .currentMSecsSinceEpoch = [] { return QDateTime::currentMSecsSinceEpoch(); },
        .client = std::make_shared<PostHogClient>(),
    });
    return *service;
}

AnalyticsService::AnalyticsService(Dependencies dependencies, QObject *parent) : QObject(parent), m_dependencies(std::move(dependencies))
{ }

// Returns the text as it was set, so init() can log it unchanged; isEnabled() lower-cases its own
// copy.
std::optional<QString> AnalyticsService::disabledValue() const
{
    return m_dependencies.environment ? m_dependencies.environment(disableVariable) : std::nullopt;
}

bool AnalyticsService::isEnabled() const
{
    // Lower-cased, not trimmed: " true" is not "true".
    const QString value = disabledValue().value_or(QStringLiteral("false")).toLower();
    // The two builds treat unrecognised text in opposite ways: "1" or an empty value leaves a
    // release build on and any other build off.
    if (m_dependencies.release)
        return value != QLatin1String("true");
    return value == QLatin1String("false");
}

QCoro::Task<> AnalyticsService::init()
{
    if (!isEnabled()) {
        console::line(QStringLiteral("PostHog is disabled. Production: ")
            + (m_dependencies.release ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", DISABLE_POSTHOG: ")
            + disabledValue().value_or(QStringLiteral("not set")));
        co_return;
    }
    // A second call while the first is still under way would identify twice.
    if (m_initialized || m_initializing)
        co_return;
    // Raised before the first co_await, so an init() that arrives during a suspension returns
    // above. A failed attempt lowers it again and leaves m_initialized false, which allows another
    // try.
    m_initializing = true;

    // The coroutine can resume after the service is destroyed. The guarded pointer is therefore
    // tested after each wait before a member is touched, and the shared pointer keeps the client
    // alive for as long as this frame needs it.
    QPointer<AnalyticsService> self(this);
    const std::shared_ptr<AnalyticsClient> client = m_dependencies.client;
    std::optional<QString> failure;
    try {
        const AppVersionInfo version = m_dependencies.appVersion ? m_dependencies.appVersion() : AppVersionInfo();
        if (version.version.isEmpty()) {
            failure = QStringLiteral("the application version is not available");
        } else if (!client) {
            failure = QStringLiteral("no analytics client is available");
        } else {
            AnalyticsClientConfig config = AnalyticsClientConfig::fromBuildAndEnvironment(m_dependencies.environment, version.version);
            QCoro::Task<AnalyticsResult> settingUp = client->setUp(std::move(config));
            const AnalyticsResult setUp = co_await settingUp;
            if (!self)
                co_return;
            if (!setUp.ok()) {
                failure = setUp.error;
            } else {
                // The id comes from the clock alone and is not stored here: a reading of
                // 1700000000000 gives "anonymous_1700000000000".
                const qint64 now
                    = m_dependencies.currentMSecsSinceEpoch ? m_dependencies.currentMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
                QString distinctId = QStringLiteral("anonymous_") + QString::number(now);
                AnalyticsProperties person {
                    { QStringLiteral("version"), version.version },
                    { QStringLiteral("buildNumber"), version.buildNumber },
                    { QStringLiteral("data_source"), QStringLiteral("desktop_app") },
                    { QStringLiteral("platform"), platformName() },
                };
                QCoro::Task<AnalyticsResult> identifying = client->identify(std::move(distinctId), std::move(person));
                const AnalyticsResult identified = co_await identifying;
                if (!self)
                    co_return;
                if (!identified.ok())
                    failure = identified.error;
            }
        }
    } catch (...) {
        // Exceptions from the version callback, the client calls or the awaited tasks join the
        // returned errors here, so there is one failure path below.
        failure = failureText(std::current_exception());
    }
    // An awaited task may also throw after the service is gone, so the test is repeated before the
    // flags are written.
    if (!self)
        co_return;
    m_initializing = false;
    if (failure) {
        console::line(QStringLiteral("Failed to initialize PostHog: ") + *failure);
        co_return;
    }
    // Must come before capture(), because send() drops events until this flag is set.
    m_initialized = true;
    capture(QStringLiteral("app_started"));
}

void AnalyticsService::capture(const QString &eventName)
{
    send(eventName, std::nullopt);
}

void AnalyticsService::capture(const QString &eventName, const AnalyticsProperties &properties)
{
    send(eventName, properties.withoutEmptyValues());
}

void AnalyticsService::captureVariant(const QString &eventName, const QVariant &properties)
{
    // send() makes the same test; making it here first spares the conversion and keeps a dropped
    // event from printing a conversion error.
    if (!isEnabled() || !m_initialized)
        return;
    if (!properties.isValid() || properties.isNull()) {
        send(eventName, std::nullopt);
        return;
    }
    QString error;
    const std::optional<AnalyticsProperties> converted = AnalyticsProperties::fromVariant(properties, &error);
    if (!converted) {
        console::line(QStringLiteral("Failed to capture event ") + eventName + QStringLiteral(": ") + error);
        return;
    }
    send(eventName, converted->withoutEmptyValues());
}

void AnalyticsService::send(const QString &eventName, const std::optional<AnalyticsProperties> &properties)
{
    // m_initialized is raised only after init() has found a client, so past this test the client
    // pointer can be used without a null check.
    if (!isEnabled() || !m_initialized)
        return;
    AnalyticsResult result;
    try {
        result = m_dependencies.client->capture(eventName, properties);
    } catch (...) {
        result = AnalyticsResult::failure(failureText(std::current_exception()));
    }
    if (!result.ok())
        console::line(QStringLiteral("Failed to capture event ") + eventName + QStringLiteral(": ") + *result.error);
}

void AnalyticsService::screen(const QString &screenName)
{
    if (!isEnabled() || !m_initialized)
        return;
    AnalyticsResult result;
    try {
        result = m_dependencies.client->screen(screenName);
    } catch (...) {
        result = AnalyticsResult::failure(failureText(std::current_exception()));
    }
    if (!result.ok())
        console::line(QStringLiteral("Failed to capture screen ") + screenName + QStringLiteral(": ") + *result.error);
}

void AnalyticsService::shutdown()
{
    // Neither enablement nor initialisation is tested, so a client that was never set up gets this
    // call too.
    if (m_dependencies.client)
        m_dependencies.client->shutdown();
}

QString AnalyticsService::platformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QSysInfo::kernelType();
#endif
}

void AnalyticsService::resetForTesting(Dependencies dependencies)
{
    m_dependencies = std::move(dependencies);
    // Clearing the flags along with the dependencies keeps the rule that an initialised service
    // has a client, since the new one may be null.
    m_initialized = false;
    m_initializing = false;
}
}
