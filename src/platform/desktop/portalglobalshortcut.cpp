/*
 * Drives the portal over the session bus, where a call's reply only accepts the request and the
 * real answer follows as a signal. bind() stores the combination in m_pending and, while there is
 * no session, asks for one; onSessionCreated() then keeps the session handle and calls
 * bindPending(). Once a session exists, bind() goes to bindPending() directly. Key presses come
 * back through onActivated(), which compares them with the stored session. The answers need a
 * running event loop to arrive.
 */
#include "portalglobalshortcut.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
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
// The macro specialises a Qt template and has to stand outside any namespace, so the anonymous one
// closes above and opens again below.
Q_DECLARE_METATYPE(PortalShortcut)
Q_DECLARE_METATYPE(PortalShortcuts)

namespace
{
// The order of the fields is the wire format: the id as s, then the properties as a{sv}, inside
// one structure.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Shortcuts are only sent here, but qDBusRegisterMetaType() needs the reading operator as well.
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
    // QtDBus can marshal the list that bindPending() sends only after both types are registered.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    // Without the interface m_availability stays NoPortal, and bind() then answers without using
    // the bus.
    if (!portalOffersShortcuts())
        return;
    m_availability = Availability::Available;
    QDBusConnection::sessionBus().connect(service, path, interface, QStringLiteral("Activated"), this,
                                          SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

bool PortalGlobalShortcut::portalOffersShortcuts()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Reading the interface's version property serves as the test: a portal without
    // GlobalShortcuts answers with an error. The call blocks for up to 2 seconds, and a timeout
    // counts as no.
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString PortalGlobalShortcut::portalTrigger(const QString &sequence)
{
    const QKeySequence keys = QKeySequence::fromString(sequence, QKeySequence::PortableText);
    // "Ctrl+K, Ctrl+C" has a count of 2 and an empty text a count of 0. Both give an empty
    // trigger, which bind() takes as a combination it cannot express.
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
    // The key is turned into text without its modifiers, which are already in parts. "P" becomes
    // "p" below, while a longer name such as "F5" keeps its form.
    QString key = QKeySequence(keys[0].key()).toString(QKeySequence::PortableText);
    // The portal names keys as xkb does: letters by their small form.
    if (key.size() == 1)
        key = key.toLower();
    parts << key;
    return parts.join(u'+');
}

bool PortalGlobalShortcut::request(const QString &method, QList<QVariant> arguments, const QString &token, const char *slot)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The request's object path is known in advance; listening before the call cannot miss a fast answer.
    QString sender = bus.baseService().mid(1);
    // A bus name of ":1.42" becomes "1_42", so the token lumarquill_1 gives a path ending in
    // /request/1_42/lumarquill_1. The token must equal the handle_token in the arguments, or the
    // answer comes on a path nobody listens to.
    sender.replace(u'.', u'_');
    const QString requestPath = path + QStringLiteral("/request/") + sender + u'/' + token;
    bus.connect(service, requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this, slot);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcPortal) << method << "failed:" << reply.errorMessage();
        return false;
    }
    return true;
}

GlobalShortcut::Outcome PortalGlobalShortcut::bind(const QString &sequence)
{
    // Clearing the shortcut succeeds even without a portal, since nothing is bound then.
    if (m_availability != Availability::Available)
        return sequence.isEmpty() ? Outcome::Bound : Outcome::Unsupported;
    if (!sequence.isEmpty() && portalTrigger(sequence).isEmpty())
        return Outcome::Unsupported;
    // A later call made before the session exists overwrites this text, so the newest combination
    // is the one bound.
    m_pending = sequence;
    m_hasPending = true;
    if (!m_session.isEmpty()) {
        bindPending();
        return Outcome::Bound;
    }
    const QString token = QStringLiteral("lumarquill_%1").arg(++m_tokens);
    const QVariantMap options {{QStringLiteral("handle_token"), token}, {QStringLiteral("session_handle_token"), QStringLiteral("lumarquill")}};
    if (!request(QStringLiteral("CreateSession"), {options}, token, SLOT(onSessionCreated(uint, QVariantMap))))
        return Outcome::Unsupported;
    // Bound means here that the request was accepted; a refused session is reported later through
    // availabilityChanged().
    return Outcome::Bound;
}

void PortalGlobalShortcut::onSessionCreated(uint response, const QVariantMap &results)
{
    // Zero is the portal's code for success. After a refusal nothing sets m_availability back, so
    // this object turns down further combinations.
    if (response != 0) {
        qCWarning(lcPortal) << "the portal refused a session:" << response;
        m_availability = Availability::NoPortal;
        Q_EMIT availabilityChanged();
        return;
    }
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (m_hasPending)
        bindPending();
}

void PortalGlobalShortcut::bindPending()
{
    // Cleared first, so that another session answer does not bind the same combination again.
    m_hasPending = false;
    // An empty combination keeps the shortcut without a preferred trigger: the desktop's settings decide.
    QVariantMap properties {{QStringLiteral("description"), QStringLiteral("Lumarquill: quick picker")}};
    if (!m_pending.isEmpty())
        properties.insert(QStringLiteral("preferred_trigger"), portalTrigger(m_pending));
    const PortalShortcuts shortcuts {PortalShortcut {shortcutId, properties}};
    // A fresh number for each request gives each its own Response path.
    const QString token = QStringLiteral("lumarquill_%1").arg(++m_tokens);
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString(),
             QVariantMap {{QStringLiteral("handle_token"), token}}},
            token, SLOT(onBound(uint, QVariantMap)));
}

void PortalGlobalShortcut::onBound(uint response, const QVariantMap &)
{
    if (response != 0)
        qCInfo(lcPortal) << "the desktop did not bind the shortcut:" << response;
}

void PortalGlobalShortcut::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong, const QVariantMap &)
{
    // Until a session exists m_session is empty and matches no real object path.
    if (session.path() == m_session && id == shortcutId) {
        // The time is noted before the signal, so a receiver of activated() can already take it.
        markActivation();
        Q_EMIT activated();
    }
}
}
