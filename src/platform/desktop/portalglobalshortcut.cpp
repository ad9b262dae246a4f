/*
 * Binds one shortcut through a chain of asynchronous D-Bus calls: the portal is asked for its
 * version, then a session is created, then the shortcut is bound in it, and presses come back as
 * Activated signals. bind() may be called at any point of the chain; it stores the combination in
 * m_pending, and the step that completes next picks it up. Failures before the session exists
 * settle the availability on NoPortal, after which bind() refuses combinations.
 */
#include "portalglobalshortcut.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QKeySequence>
#include <QLoggingCategory>

namespace
{
Q_LOGGING_CATEGORY(lcPortal, "lumarquill.shortcut.portal")

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString shortcutId = QStringLiteral("quick-picker");

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;
}
Q_DECLARE_METATYPE(PortalShortcut)
Q_DECLARE_METATYPE(PortalShortcuts)

namespace
{
// Writes the D-Bus structure (sa{sv}). The order of the fields is the wire format, so it has to
// match the reading operator below.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}
}

namespace lumarquill
{
PortalGlobalShortcut::PortalGlobalShortcut(QObject *parent)
    : GlobalShortcut(parent)
{
    // Both types must be registered before bindPending() puts the list into a QVariant, or QtDBus
    // could not marshal the BindShortcuts call.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    // The Activated slot's types are looked up by name when it is connected, which finds only types already
    // registered: without this the desktop's key presses would never arrive.
    qRegisterMetaType<QDBusObjectPath>();
    askPortal();
}

void PortalGlobalShortcut::askPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Told from the event loop, as an answer from the bus would be.
        QMetaObject::invokeMethod(this, [this] { settle(Availability::NoPortal); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Only the success of this call counts: a portal without the GlobalShortcuts interface answers
    // with an error, and the version number itself is not looked at.
    get << interface << QStringLiteral("version");
    // Starting the portal on demand can take a while on a busy desktop.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (call->isError()) {
            qCInfo(lcPortal) << "no global shortcuts portal:" << call->error().message();
            settle(Availability::NoPortal);
            return;
        }
        QDBusConnection::sessionBus().connect(service, path, interface, QStringLiteral("Activated"), this,
                                              SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        settle(Availability::Available);
        // A handler of availabilityChanged may already have called bind() and so opened the
        // session; openSession() then returns at once, and the second call does no harm.
        if (m_hasPending)
            openSession();
    });
}

void PortalGlobalShortcut::settle(Availability availability)
{
    if (availability == m_availability)
        return;
    // Stored before the signal goes out, so that a handler calling availability() or bind() meets
    // the new state.
    m_availability = availability;
    Q_EMIT availabilityChanged();
}

// Builds the text in a fixed order of modifiers, whatever the order in the input: "Meta+Shift+F5"
// becomes "SHIFT+LOGO+F5". Text that is not exactly one combination, such as "Ctrl+K, Ctrl+C",
// gives an empty string, which bind() takes as unsupported.
QString PortalGlobalShortcut::portalTrigger(const QString &sequence)
{
    const QKeySequence keys = QKeySequence::fromString(sequence, QKeySequence::PortableText);
    if (keys.count() != 1)
        return {};
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = keys[0].keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    QString key = QKeySequence(keys[0].key()).toString(QKeySequence::PortableText);
    // The portal names keys as xkb does: letters by their small form.
    if (key.size() == 1)
        key = key.toLower();
    parts << key;
    return parts.join(u'+');
}

void PortalGlobalShortcut::request(const QString &method, const QList<QVariant> &arguments, const QString &token, const char *slot,
                                   std::function<void()> failed)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The request's object path is known in advance; listening before the call cannot miss a fast answer.
    QString sender = bus.baseService().mid(1);
    // The portal derives the path from the caller's unique bus name without its colon and with
    // dots as underscores: ":1.42" with the token "lumarquill_1" gives
    // "/org/freedesktop/portal/desktop/request/1_42/lumarquill_1". The token must therefore be the
    // handle_token among the call's options.
    sender.replace(u'.', u'_');
    const QString requestPath = path + QStringLiteral("/request/") + sender + u'/' + token;
    bus.connect(service, requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this, slot);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [method, failed = std::move(failed)](QDBusPendingCallWatcher *reply) {
        reply->deleteLater();
        // A plain return only says that the portal took the request; its outcome arrives at the
        // slot through Response.
        if (!reply->isError())
            return;
        qCWarning(lcPortal) << method << "failed:" << reply->error().message();
        if (failed)
            failed();
    });
}

// Bound here means that the combination was accepted for binding, not that the desktop granted it,
// since the portal answers later. An empty combination succeeds even without a portal, as there is
// nothing to bind.
GlobalShortcut::Outcome PortalGlobalShortcut::bind(const QString &sequence)
{
    if (m_availability != Availability::Available && m_availability != Availability::Checking)
        return sequence.isEmpty() ? Outcome::Bound : Outcome::Unsupported;
    if (!sequence.isEmpty() && portalTrigger(sequence).isEmpty())
        return Outcome::Unsupported;
    // A later call overwrites a combination still waiting, so only the last one chosen reaches the
    // portal.
    m_pending = sequence;
    m_hasPending = true;
    // While the portal is still being asked the combination waits; its answer opens the session.
    if (m_availability == Availability::Checking)
        return Outcome::Bound;
    if (!m_session.isEmpty())
        bindPending();
    else
        openSession();
    return Outcome::Bound;
}

void PortalGlobalShortcut::openSession()
{
    // One session, however many combinations are chosen before the portal answers.
    if (m_sessionRequested)
        return;
    m_sessionRequested = true;
    // Counting up gives each request its own object path, so a Response reaches only the slot of
    // its own call: the session takes "lumarquill_1", the first binding "lumarquill_2".
    const QString token = QStringLiteral("lumarquill_%1").arg(++m_tokens);
    const QVariantMap options {{QStringLiteral("handle_token"), token}, {QStringLiteral("session_handle_token"), QStringLiteral("lumarquill")}};
    request(QStringLiteral("CreateSession"), {options}, token, SLOT(onSessionCreated(uint, QVariantMap)),
            [this] { settle(Availability::NoPortal); });
}

void PortalGlobalShortcut::onSessionCreated(uint response, const QVariantMap &results)
{
    // Zero is success in a portal Response; other codes mean that the user cancelled or the
    // request ended some other way.
    if (response != 0) {
        qCWarning(lcPortal) << "the portal refused a session:" << response;
        settle(Availability::NoPortal);
        return;
    }
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (m_hasPending)
        bindPending();
}

void PortalGlobalShortcut::bindPending()
{
    m_hasPending = false;
    // An empty combination keeps the shortcut without a preferred trigger: the desktop's settings decide.
    QVariantMap properties {{QStringLiteral("description"), QStringLiteral("Lumarquill: quick picker")}};
    if (!m_pending.isEmpty())
        properties.insert(QStringLiteral("preferred_trigger"), portalTrigger(m_pending));
    const PortalShortcuts shortcuts {PortalShortcut {shortcutId, properties}};
    const QString token = QStringLiteral("lumarquill_%1").arg(++m_tokens);
    // The session handle arrived as a string but has to travel as an object path, hence the
    // QDBusObjectPath; a plain string would give the call the wrong signature.
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString(),
             QVariantMap {{QStringLiteral("handle_token"), token}}},
            token, SLOT(onBound(uint, QVariantMap)), {});
}

void PortalGlobalShortcut::onBound(uint response, const QVariantMap &)
{
    // bind() has returned long before this, so a refusal is only logged and the availability stays
    // as it is.
    if (response != 0)
        qCInfo(lcPortal) << "the desktop did not bind the shortcut:" << response;
}

void PortalGlobalShortcut::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong, const QVariantMap &)
{
    // The signal is connected for the whole portal object, so presses are matched by session and
    // shortcut id before they count.
    if (session.path() == m_session && id == shortcutId) {
        markActivation();
        Q_EMIT activated();
    }
}
}
