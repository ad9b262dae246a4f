// The desktop's answers over the session bus: whether it shows tray icons, whether its portal offers global
// shortcuts, and whether it prefers a dark look. Each test runs its own bus (dbus-daemon in a temporary folder) with a
// fake portal that answers only when the test lets it, so what the application does before the answer is seen as well
// as what it does after.

#include "platform/desktop/portalcolorscheme.h"
#include "platform/desktop/portalglobalshortcut.h"
#include "platform/desktop/trayhost.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using lumarquill::DesktopColorScheme;
using lumarquill::GlobalShortcut;
using lumarquill::PortalColorScheme;
using lumarquill::PortalGlobalShortcut;

namespace
{
// The fake claims these names on the private bus, so the code under test finds it where a real
// portal would be. handleMessage() also uses the settings interface name to route calls.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The desktop portal, as much of it as the global shortcut uses. It holds the question whether GlobalShortcuts is
// offered until answer(); sessions and bindings it answers at once, as the portal does when nothing asks the person.
// Qt may hand it calls on its own thread, hence the lock.
class FakePortal : public QDBusVirtualObject
{
public:
    // A QDBusConnection is a handle, and its copies share one connection, so everything sent
    // through this copy comes from the owner of the portal's name.
    explicit FakePortal(QDBusConnection connection)
        : m_connection(std::move(connection))
    {
    }

    // Prepares the shortcut side for one data row. Without clearing the triggers, a row would also
    // see the combinations bound by the row before it. The settings side is left as it is,
    // including its list of reads.
    void reset(bool offersShortcuts, uint sessionResponse)
    {
        const QMutexLocker lock(&m_mutex);
        m_offersShortcuts = offersShortcuts;
        m_sessionResponse = sessionResponse;
        m_question.reset();
        m_triggers.clear();
        m_session.clear();
    }
    bool holdsQuestion()
    {
        const QMutexLocker lock(&m_mutex);
        return m_question.has_value();
    }
    // Sends the reply that handleMessage() put off. Without a held question it does nothing, so a
    // test must first wait for holdsQuestion().
    void answer()
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_question)
            return;
        // A property's value travels inside a variant, hence the QDBusVariant around the number. A
        // portal without shortcuts answers with an error instead of a value.
        m_connection.send(m_offersShortcuts ? m_question->createReply(QVariant::fromValue(QDBusVariant(uint(1))))
                                            : m_question->createErrorReply(QDBusError::UnknownInterface, QStringLiteral("no such interface")));
        m_question.reset();
    }
    // The Settings portal: its color-scheme (none: the portal has no such setting), and whether it knows ReadOne
    // (portals before version 2 answer only Read, with the value in one more variant).
    void setColorScheme(std::optional<uint> scheme, bool knowsReadOne)
    {
        const QMutexLocker lock(&m_mutex);
        m_colorScheme = scheme;
        m_knowsReadOne = knowsReadOne;
    }
    // Sends only the signal: the value that a later read returns stays the one given to
    // setColorScheme(). No recorded state is touched, so no lock is taken.
    void announceSetting(const QString &nameSpace, const QString &key, uint value)
    {
        QDBusMessage changed = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        changed << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        m_connection.send(changed);
    }
    // The list grows over the whole run and reset() does not clear it, so a caller has to note its
    // length first and compare only what was added.
    QStringList settingReads()
    {
        const QMutexLocker lock(&m_mutex);
        return m_settingReads;
    }
    QStringList triggers()
    {
        const QMutexLocker lock(&m_mutex);
        return m_triggers;
    }
    // The desktop's key press for the shortcut of the session opened last.
    void press()
    {
        const QMutexLocker lock(&m_mutex);
        QDBusMessage activated = QDBusMessage::createSignal(portalPath, portalInterface, QStringLiteral("Activated"));
        // The arguments follow the signal's signature: session path, shortcut id, time stamp and
        // options. The session path is empty until a CreateSession call has arrived, so a press
        // makes sense only after one.
        activated << QVariant::fromValue(QDBusObjectPath(m_session)) << QStringLiteral("quick-picker") << qulonglong(1) << QVariantMap();
        m_connection.send(activated);
    }

    QString introspect(const QString &) const override { return {}; }
    // Settings calls are told apart by interface, all others by member name alone. True means the
    // call is dealt with here, even if its reply comes later; false makes Qt send an error reply.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        const QMutexLocker lock(&m_mutex);
        const QString member = message.member();
        if (message.interface() == settingsInterface) {
            readSetting(message);
            return true;
        }
        if (member == QStringLiteral("Get")) {
            // Tells Qt that the reply comes later. The message itself is kept because answer()
            // builds the reply from it; a second Get before that would take the place of the
            // first, which would then get no reply.
            message.setDelayedReply(true);
            m_question = message;
            return true;
        }
        // Request and session paths contain the caller's unique bus name without its colon and
        // with underscores for dots: ":1.42" becomes "1_42". The caller can thus work out the path
        // itself.
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        if (member == QStringLiteral("CreateSession")) {
            const auto options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            // With sender "1_42" and token "t" the path ends in "/session/1_42/t". It is kept for
            // press(), and is set even when the response refuses the session.
            m_session = portalPath + QStringLiteral("/session/") + sender + u'/' + options.value(QStringLiteral("session_handle_token")).toString();
            // Response 0 grants the session, any other number turns it down.
            respond(message, sender, options, m_sessionResponse, {{QStringLiteral("session_handle"), m_session}});
            return true;
        }
        if (member == QStringLiteral("BindShortcuts")) {
            // The arguments are the session, the shortcuts, the parent window and the options,
            // hence the indexes 1 here and 3 below. A list of structures arrives still marshalled,
            // so it is taken apart by hand.
            const auto shortcuts = message.arguments().at(1).value<QDBusArgument>();
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                QVariantMap properties;
                shortcuts.beginStructure();
                shortcuts >> id >> properties;
                shortcuts.endStructure();
                // Appended, not replaced: a second bind in the same session shows up as a further
                // entry after the first.
                m_triggers << properties.value(QStringLiteral("preferred_trigger")).toString();
            }
            shortcuts.endArray();
            respond(message, sender, qdbus_cast<QVariantMap>(message.arguments().at(3)), 0, {});
            return true;
        }
        return false;
    }

private:
    // The caller already holds the lock, and QMutex is not recursive, so locking here again would
    // hang. The same goes for respond().
    void readSetting(const QDBusMessage &message)
    {
        // value() gives an empty variant for an argument that is not there, so a call with too few
        // arguments ends in the error below rather than in a failed index.
        const QStringList arguments { message.arguments().value(0).toString(), message.arguments().value(1).toString() };
        // Noted before the call is judged, so a refused ReadOne is in the list too. That is how a
        // test sees an older portal asked twice, first with ReadOne and then with Read.
        m_settingReads << message.member() + u' ' + arguments.join(u' ');
        const bool known = message.member() == QStringLiteral("Read") || (message.member() == QStringLiteral("ReadOne") && m_knowsReadOne);
        if (!known) {
            m_connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
            return;
        }
        if (!m_colorScheme || arguments != QStringList { QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme") }) {
            m_connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting")));
            return;
        }
        // For scheme 1, ReadOne answers with a variant holding 1, and Read with a variant holding
        // a variant holding 1.
        const QVariant value = QVariant::fromValue(QDBusVariant(*m_colorScheme));
        m_connection.send(
            message.createReply(message.member() == QStringLiteral("Read") ? QVariant::fromValue(QDBusVariant(value)) : value));
    }

    // Replies with the request's object path, then answers on it as the portal's Request does.
    void respond(const QDBusMessage &call, const QString &sender, const QVariantMap &options, uint response, const QVariantMap &results)
    {
        // The reply goes out before the signal, and the bus keeps the order of one sender's
        // messages. The signal follows at once, so a caller that subscribes to the path only after
        // reading the reply could miss it.
        const QString request = portalPath + QStringLiteral("/request/") + sender + u'/' + options.value(QStringLiteral("handle_token")).toString();
        m_connection.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage answer = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        answer << response << results;
        m_connection.send(answer);
    }

    QDBusConnection m_connection;
    // Guards the fields below, which the test's thread and Qt's thread may both use.
    QMutex m_mutex;
    bool m_offersShortcuts = true;
    uint m_sessionResponse = 0;
    // Holds a value from the arrival of Get until answer() or reset().
    std::optional<QDBusMessage> m_question;
    QStringList m_triggers;
    QString m_session;
    std::optional<uint> m_colorScheme;
    bool m_knowsReadOne = true;
    QStringList m_settingReads;
};
}

// One bus and one fake portal, made in initTestCase(), serve all the tests. Qt Test runs the slots
// in the order they are declared, so a test that changes which names are owned has to put them
// back for the next.
class TestDesktopBus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // First, as in the application, where nothing has used a QDBusVariant before the theme watches the portal.
    void portalColorScheme_data();
    void portalColorScheme();
    void colorSchemeValueTypes_data();
    void colorSchemeValueTypes();
    void trayHostAnswersLater_data();
    void trayHostAnswersLater();
    void portalAnswersLater_data();
    void portalAnswersLater();
    void colorSchemeWithoutPortal();

private:
    // Declared first and so destroyed last, since the bus keeps its configuration and its socket
    // in this folder.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    std::optional<QDBusConnection> m_desktop; // the desktop's own connection, which owns the fake services
    // Registering an object does not hand over its ownership, so cleanupTestCase() unregisters it
    // before this pointer deletes it.
    std::unique_ptr<FakePortal> m_portal;
};

// The order matters: the daemon must have printed its address before anything connects, and the
// environment must name that address before the first use of the session bus.
void TestDesktopBus::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    QVERIFY2(!daemon.isEmpty(), "dbus-daemon is needed (scripts/install-deps installs it)");
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The listen entry names only a folder; the daemon picks the socket's name in it, which is why
    // the address has to be read from its output.
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(m_dir.path())
                     .toUtf8());
    // Closing writes out the buffered text, so the daemon reads a complete file.
    config.close();
    // Without --nofork the daemon could leave this process behind, and terminate() would no longer
    // reach it. The address is printed to descriptor 1, the standard output that readLine() reads.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY(m_daemon.waitForStarted());
    QTRY_VERIFY(m_daemon.canReadLine());
    const QByteArray address = m_daemon.readLine().trimmed();
    // Before anything in this program first asks for the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());

    // A connection of its own gives the fakes another unique name than the code under test has, so
    // calls and signals really cross the bus and their sender can be told.
    m_desktop = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("desktop"));
    QVERIFY(m_desktop->isConnected());
    m_portal = std::make_unique<FakePortal>(*m_desktop);
    // The object is in place before the name is claimed, so whoever finds the name also finds
    // something that answers.
    QVERIFY(m_desktop->registerVirtualObject(portalPath, m_portal.get()));
    QVERIFY(m_desktop->registerService(portalService));
}

void TestDesktopBus::cleanupTestCase()
{
    // Empty when initTestCase() stopped before it connected.
    if (m_desktop) {
        m_desktop->unregisterObject(portalPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

void TestDesktopBus::trayHostAnswersLater_data()
{
    QTest::addColumn<bool>("hostRuns");
    QTest::newRow("a StatusNotifierItem host on the bus") << true;
    QTest::newRow("no host") << false;
}

void TestDesktopBus::trayHostAnswersLater()
{
    QFETCH(bool, hostRuns);
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    // Only the name is claimed, with no object behind it, and that has to be enough for a yes.
    if (hostRuns)
        QVERIFY(m_desktop->registerService(watcher));

    QObject context;
    // An optional keeps "no answer yet" apart from the answer false, which the row without a host
    // expects.
    std::optional<bool> present;
    lumarquill::askDesktopTrayHost(&context, [&present](bool answer) { present = answer; });
    // Asking waits for nothing: the answer comes from the event loop.
    QVERIFY(!present);
    QTRY_VERIFY(present);
    QCOMPARE(*present, hostRuns);

    // An answer that comes after its asker is gone is dropped.
    present.reset();
    {
        QObject gone;
        lumarquill::askDesktopTrayHost(&gone, [&present](bool answer) { present = answer; });
    }
    // That something does not happen can only be seen by letting the event loop run for a while.
    // The asker was destroyed before the loop could deliver the reply.
    QTest::qWait(50);
    QVERIFY(!present);

    // The next row expects a bus without this name.
    if (hostRuns)
        QVERIFY(m_desktop->unregisterService(watcher));
}

void TestDesktopBus::portalAnswersLater_data()
{
    QTest::addColumn<bool>("offersShortcuts");
    QTest::addColumn<uint>("sessionResponse");
    QTest::addColumn<GlobalShortcut::Availability>("settled");
    QTest::addColumn<QStringList>("triggers");
    // The portal's notation has modifiers in capitals and the letter in lower case, so
    // "Ctrl+Alt+P" is expected as "CTRL+ALT+p".
    QTest::newRow("portal with global shortcuts") << true << 0u << GlobalShortcut::Availability::Available << QStringList {QStringLiteral("CTRL+ALT+p")};
    QTest::newRow("portal without them") << false << 0u << GlobalShortcut::Availability::NoPortal << QStringList {};
    // The interface is offered here, yet the refused session must end as if there were no portal,
    // with nothing bound.
    QTest::newRow("portal refuses the session") << true << 2u << GlobalShortcut::Availability::NoPortal << QStringList {};
}

void TestDesktopBus::portalAnswersLater()
{
    QFETCH(bool, offersShortcuts);
    QFETCH(uint, sessionResponse);
    QFETCH(GlobalShortcut::Availability, settled);
    QFETCH(QStringList, triggers);
    m_portal->reset(offersShortcuts, sessionResponse);

    PortalGlobalShortcut shortcut;
    QSignalSpy changed(&shortcut, &GlobalShortcut::availabilityChanged);
    QSignalSpy activated(&shortcut, &GlobalShortcut::activated);
    // Made and bound while the portal has not answered: the combination waits for it.
    QCOMPARE(shortcut.availability(), GlobalShortcut::Availability::Checking);
    QCOMPARE(shortcut.bind(QStringLiteral("Ctrl+Alt+P")), GlobalShortcut::Outcome::Bound);
    // The question must have reached the fake before answer() is called, which would otherwise do
    // nothing and leave the shortcut checking.
    QTRY_VERIFY(m_portal->holdsQuestion());
    QCOMPARE(shortcut.availability(), GlobalShortcut::Availability::Checking);
    QVERIFY(m_portal->triggers().isEmpty());

    m_portal->answer();
    QTRY_COMPARE(shortcut.availability(), settled);
    QVERIFY(!changed.isEmpty());
    // Waits as well, because binding takes further calls over the bus after the portal's first
    // answer.
    QTRY_COMPARE(m_portal->triggers(), triggers);
    if (settled != GlobalShortcut::Availability::Available)
        return;

    // A new combination goes to the session already open, and the desktop's key press arrives.
    QCOMPARE(shortcut.bind(QStringLiteral("Ctrl+Shift+F9")), GlobalShortcut::Outcome::Bound);
    // The fake appends, so both combinations are expected, in the order they were bound.
    triggers << QStringLiteral("CTRL+SHIFT+F9");
    QTRY_COMPARE(m_portal->triggers(), triggers);
    m_portal->press();
    QTRY_COMPARE(activated.count(), 1);
}

void TestDesktopBus::portalColorScheme_data()
{
    QTest::addColumn<std::optional<uint>>("scheme");
    QTest::addColumn<bool>("knowsReadOne");
    QTest::addColumn<DesktopColorScheme::Preference>("first");
    QTest::addColumn<QStringList>("reads");
    using Preference = DesktopColorScheme::Preference;
    // These are the texts readSetting() records: the member, then its arguments, joined by spaces.
    const QString readOne = QStringLiteral("ReadOne org.freedesktop.appearance color-scheme");
    const QString read = QStringLiteral("Read org.freedesktop.appearance color-scheme");
    QTest::newRow("prefers dark") << std::optional<uint>(1) << true << Preference::Dark << QStringList { readOne };
    QTest::newRow("prefers light") << std::optional<uint>(2) << true << Preference::Light << QStringList { readOne };
    QTest::newRow("no preference") << std::optional<uint>(0) << true << Preference::None << QStringList { readOne };
    // A number without a known meaning counts as no preference.
    QTest::newRow("a value from a later version") << std::optional<uint>(7) << true << Preference::None << QStringList { readOne };
    QTest::newRow("an older portal, asked with Read")
        << std::optional<uint>(1) << false << Preference::Dark << QStringList { readOne, read };
    QTest::newRow("a portal without the setting") << std::optional<uint>() << true << Preference::None << QStringList { readOne };
}

void TestDesktopBus::portalColorScheme()
{
    using Preference = DesktopColorScheme::Preference;
    QFETCH(std::optional<uint>, scheme);
    QFETCH(bool, knowsReadOne);
    QFETCH(Preference, first);
    QFETCH(QStringList, reads);
    m_portal->setColorScheme(scheme, knowsReadOne);

    // Earlier rows' reads are still in the list. In a full run the last row starts after six of
    // them, one for each of the first four rows and two for the older portal, so mid(6) leaves its
    // own.
    const QStringList readBefore = m_portal->settingReads();
    PortalColorScheme watch;
    QSignalSpy changed(&watch, &DesktopColorScheme::preferenceChanged);
    // Nothing waits for the portal.
    QCOMPARE(watch.preference(), Preference::None);
    // For rows that expect no preference, the next check would hold from the start; this one makes
    // sure that the portal was really asked.
    QTRY_COMPARE(m_portal->settingReads().mid(readBefore.size()), reads);
    QTRY_COMPARE(watch.preference(), first);
    // The preference starts as None, so an answer that means None is no change and gives no
    // signal.
    QCOMPARE(changed.count(), first == Preference::None ? 0 : 1);

    // Followed while it runs: the person switches in the desktop's settings, and back.
    m_portal->announceSetting(
        QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), first == Preference::Dark ? 2 : 1);
    QTRY_COMPARE(watch.preference(), first == Preference::Dark ? Preference::Light : Preference::Dark);
    // Another setting of the same name space, or the same key elsewhere, changes nothing.
    m_portal->announceSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 0);
    m_portal->announceSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 0);
    m_portal->announceSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0);
    QTRY_COMPARE(watch.preference(), Preference::None);
    // Starting from None the changes are dark and none, which makes 2. Starting from dark they are
    // dark, light and none, which makes 3.
    QCOMPARE(changed.count(), first == Preference::None ? 2 : 3);

    // The same notice from another program on the bus, which does not own the portal's name, is none of the portal's.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    // Runs on every way out of the function, also when a failed check returns early.
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("other")); });
    // Path, interface, member and arguments are those of a real notice; only the sender differs.
    QDBusMessage forged = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
    forged << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme") << QVariant::fromValue(QDBusVariant(uint(1)));
    QList<Preference> seen;
    connect(&watch, &DesktopColorScheme::preferenceChanged, this, [&] { seen << watch.preference(); });
    QVERIFY(other.send(forged));
    // Through the bus before the portal's own notice below.
    QVERIFY(other.interface()->isServiceRegistered(portalService));
    m_portal->announceSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
    QTRY_COMPARE(watch.preference(), Preference::Light);
    // Had the forged value 1 been taken in, Dark would stand in the list before Light.
    QCOMPARE(seen, QList<Preference> { Preference::Light });
}

void TestDesktopBus::colorSchemeValueTypes_data()
{
    using Preference = DesktopColorScheme::Preference;
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Preference>("preference");
    // Puts one more variant around a value, so two calls give the nesting that Read answers with.
    const auto wrapped = [](const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); };
    QTest::newRow("uint32 1") << QVariant(uint(1)) << Preference::Dark;
    QTest::newRow("uint32 2, in a variant") << wrapped(uint(2)) << Preference::Light;
    QTest::newRow("int32 1, in two variants") << wrapped(wrapped(1)) << Preference::Dark;
    QTest::newRow("uint32 0") << wrapped(uint(0)) << Preference::None;
    // The string, the boolean and the double below would all convert to the number 1, so the type
    // has to be checked and not just the converted value.
    QTest::newRow("the string \"1\"") << wrapped(QStringLiteral("1")) << Preference::None;
    QTest::newRow("the boolean true") << wrapped(true) << Preference::None;
    QTest::newRow("the double 1.0") << wrapped(1.0) << Preference::None;
    QTest::newRow("int32 -1") << wrapped(-1) << Preference::None;
    QTest::newRow("nothing") << QVariant() << Preference::None;
}

void TestDesktopBus::colorSchemeValueTypes()
{
    QFETCH(QVariant, value);
    QFETCH(DesktopColorScheme::Preference, preference);
    QCOMPARE(PortalColorScheme::fromPortalValue(value), preference);
}

void TestDesktopBus::colorSchemeWithoutPortal()
{
    // No portal on the bus, and no bus at all: no preference, and no wait.
    QVERIFY(m_desktop->unregisterService(portalService));
    {
        PortalColorScheme watch;
        // A name that was never connected gives a connection object that is not connected, which
        // stands for a machine without a session bus.
        PortalColorScheme noBus(QDBusConnection(QStringLiteral("never connected")));
        QSignalSpy changed(&watch, &DesktopColorScheme::preferenceChanged);
        // Gives an error reply time to arrive, so the checks below also cover what is done with
        // it.
        QTest::qWait(100);
        QCOMPARE(watch.preference(), DesktopColorScheme::Preference::None);
        QCOMPARE(noBus.preference(), DesktopColorScheme::Preference::None);
        QVERIFY(changed.isEmpty());
    }
    QVERIFY(m_desktop->registerService(portalService));
}

// Runs with a QCoreApplication, which has the event loop that D-Bus needs but asks for no display.
QTEST_GUILESS_MAIN(TestDesktopBus)
#include "tst_desktopbus.moc"
