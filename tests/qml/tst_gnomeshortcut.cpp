// The shortcut row on GNOME: the offer to add the quick picker's combination to GNOME's own keyboard shortcuts,
// the row once it is there, changing and clearing it there, and GNOME's refusals, in the real window with a
// settings store in memory, a global shortcut that only records and GNOME's shortcuts in memory.
#include "approot.h"
#include "fakedesktopkeybinding.h"
#include "fakeglobalshortcut.h"
#include "memorysettingsstore.h"

#include "l10n/localecontroller.h"
#include "platform/desktop/desktopshortcut.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "services/updateservice.h"
#include "storetesthelpers.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include "windowtree.h"

// With the QML module linked as a static plugin, no code refers to it by symbol; this import makes
// the linker keep it, so that the engine can find the module's types.
Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;

namespace
{
// Written to the store before start() to preset a combination, and expected in the recorded
// writes, which have the form "key=value".
const QString shortcutKey = QStringLiteral("picker.shortcut");
const QString offered = QStringLiteral("GNOME keeps global shortcuts itself: once this one is in its keyboard shortcuts, pressing it opens the "
                                       "quick picker.");
const QString added = QStringLiteral("Added to GNOME keyboard shortcuts: GNOME opens the quick picker when it is pressed.");
}

// Qt Test calls init() and cleanup() around each test, and around each data row. A test sets the
// fakes first and then calls start(), which builds the application on them and opens the settings
// page; after that it acts through click() and record(), and compares what the row says with what
// the fakes recorded. Changes land asynchronously, so the first check after an action waits (QTRY)
// and the ones after it compare at once.
class TestGnomeShortcut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addChangeAndClear_data();
    void addChangeAndClear();
    void combinationGnomeUsesIsRefused();
    void addedAtStartTakesOverFromTheGrab();
    void unreachableSettingsOfferNothing();

private:
    void start();
    [[nodiscard]] QQuickWindow *window() const;
    [[nodiscard]] QQuickItem *find(const QString &name) const;
    void click(QQuickItem *item);
    void record(QKeyCombination keys);
    [[nodiscard]] QString text(const QString &name) const;

    storetest::TestFolders m_folders;
    storetest::TestClipboard m_clipboard;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Not owned: init() hands the store to Platform and keeps this pointer to preset values and
    // read the writes. It is set anew for each test.
    MemorySettingsStore *m_settings = nullptr;
    // The two fakes live as long as the test object, so init() must put back each field a test may
    // change.
    FakeGlobalShortcut m_shortcut;
    FakeDesktopKeybinding m_gnome;
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
    std::unique_ptr<UpdateService> m_updates;
    // Declared last, so it is destroyed before the fakes and the update service whose addresses it
    // was given.
    std::unique_ptr<AppRoot> m_root;
};

void TestGnomeShortcut::initTestCase()
{
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded, so it is
    // set here and not in start().
    QQuickStyle::setStyle(QStringLiteral("Material"));
    Platform::instance().registerSystemFacilities();
    LogService::instance().init();
    // cleanup() destroys the window after each test; without this the application could be told to
    // quit with tests still to run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void TestGnomeShortcut::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + QStringLiteral("/data");
    m_folders.documentsFolder = m_dir->path() + QStringLiteral("/Documents");
    auto settings = std::make_unique<MemorySettingsStore>();
    // Taken before the move below, which leaves the local pointer empty.
    m_settings = settings.get();
    Platform::instance().setSettings(std::move(settings));
    // The state a test gets unless it sets another before start(): global shortcuts work, as in
    // the X11 row.
    m_shortcut.why = GlobalShortcut::Availability::Available;
    m_shortcut.heldElsewhere.clear();
    m_shortcut.bound.clear();
    m_shortcut.binds.clear();
    m_shortcut.pending.clear();
    m_gnome.available = true;
    m_gnome.usedBy.clear();
    m_gnome.bound.clear();
    m_gnome.boundCommand.clear();
    m_gnome.changes.clear();
    m_analytics = RecordingAnalyticsClient::install();
    m_updates = std::make_unique<UpdateService>();
}

void TestGnomeShortcut::cleanup()
{
    // The root goes first: it was given a plain pointer to the update service.
    m_root.reset();
    m_updates.reset();
}

void TestGnomeShortcut::start()
{
    m_root = std::make_unique<AppRoot>(AppRoot::Options{
        .clipboard = &m_clipboard, .folders = &m_folders, .updates = m_updates.get(), .shortcut = &m_shortcut, .keybinding = &m_gnome});
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_VERIFY(m_root->localeController().isLoaded());
    click(find(QStringLiteral("drawerButton")));
    click(find(QStringLiteral("settingsEntry")));
    QTRY_VERIFY(find(QStringLiteral("settingsPage")));
}

// Null when the engine has no root window. Needs m_root, so it is for use after start().
QQuickWindow *TestGnomeShortcut::window() const
{
    return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().value(0));
}

// Looks among visible items only, so the tests write !find(name) for "not shown", whether the item
// is hidden or was never made.
QQuickItem *TestGnomeShortcut::find(const QString &name) const
{
    return window() ? windowtree::findVisible(window()->contentItem(), name) : nullptr;
}

void TestGnomeShortcut::click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    // Made tall enough for the lower rows of the settings page, since a click outside the window
    // reaches no item.
    window()->resize(1100, 900);
    // Waits for the new layout. An item 40 high whose top is at 850 ends at 890 and passes in a
    // window of 900; with its top at 870 it ends at 910, and the click is not sent.
    QTRY_VERIFY(item->mapToScene(QPointF(0, item->height())).y() <= window()->height());
    // Worked out only now, because the resize may have moved the item.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
}

// Return on the focused field starts the recording. The wait for the prompt matters: keys sent
// earlier would not be taken as the combination. The result is not awaited here; callers do that.
void TestGnomeShortcut::record(QKeyCombination keys)
{
    QQuickItem *field = find(QStringLiteral("shortcutField"));
    QVERIFY(field && field->isEnabled());
    field->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Press a key combination…"));
    QTest::keyClick(window(), keys.key(), keys.keyboardModifiers());
}

// Gives an empty string for an item that is not shown, so comparing with QString() accepts both a
// hidden label and an empty one.
QString TestGnomeShortcut::text(const QString &name) const
{
    QQuickItem *item = find(name);
    return item ? item->property("text").toString() : QString();
}

void TestGnomeShortcut::addChangeAndClear_data()
{
    QTest::addColumn<GlobalShortcut::Availability>("desktop");
    QTest::addColumn<bool>("grabbed"); // whether the combination is grabbed by the application before it is added

    QTest::newRow("Wayland, no portal") << GlobalShortcut::Availability::NoPortal << false;
    // The portal's answer comes after the window: the combination is kept for GNOME all the same.
    QTest::newRow("Wayland, the portal answers late") << GlobalShortcut::Availability::Checking << false;
    QTest::newRow("X11") << GlobalShortcut::Availability::Available << true;
}

void TestGnomeShortcut::addChangeAndClear()
{
    QFETCH(GlobalShortcut::Availability, desktop);
    QFETCH(bool, grabbed);

    m_shortcut.why = desktop;
    start();
    if (desktop == GlobalShortcut::Availability::Checking)
        m_shortcut.answer(GlobalShortcut::Availability::NoPortal);
    QQuickItem *add = find(QStringLiteral("addToGnome"));
    QVERIFY(add);
    QTRY_COMPARE(text(QStringLiteral("gnomeStatus")), offered);
    QCOMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Alt+P"));
    QCOMPARE(text(QStringLiteral("shortcutProblem")), QString());
    QCOMPARE(add->property("text").toString(), QStringLiteral("Add to GNOME keyboard shortcuts"));
    // In the X11 row the default combination is already grabbed at start; in the Wayland rows
    // there is nothing to let go of later.
    QCOMPARE(m_shortcut.bound, grabbed ? QStringLiteral("Ctrl+Alt+P") : QString());

    // Added: GNOME runs the command; the application lets go of its grab.
    click(add);
    QTRY_COMPARE(text(QStringLiteral("gnomeStatus")), added);
    QCOMPARE(m_gnome.bound, QStringLiteral("Ctrl+Alt+P"));
    QCOMPARE(m_gnome.boundCommand, pickerCommand());
    // The comparison above takes its expected value from pickerCommand() itself; this one pins the
    // argument, so dropping it there fails the test.
    QVERIFY(m_gnome.boundCommand.endsWith(QStringLiteral(" --picker")));
    QVERIFY(!find(QStringLiteral("addToGnome")));
    QCOMPARE(m_shortcut.bound, QString());

    // Changed: rewritten there, and nothing grabbed here.
    m_settings->writes.clear();
    record(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_O));
    QTRY_COMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Alt+O"));
    QCOMPARE(m_gnome.bound, QStringLiteral("Ctrl+Alt+O"));
    // Exactly one write: the list was emptied just before the recording, so saving twice would
    // fail here.
    QCOMPARE(m_settings->writes, QStringList{shortcutKey + QStringLiteral("=Ctrl+Alt+O")});
    QCOMPARE(text(QStringLiteral("gnomeStatus")), added);
    QCOMPARE(m_shortcut.bound, QString());

    // Cleared: taken away there; the offer comes back, waiting for a combination.
    record(QKeyCombination(Qt::NoModifier, Qt::Key_Backspace));
    QTRY_COMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("None"));
    QCOMPARE(m_gnome.bound, QString());
    // One entry for each step: added with P, changed to O, then an empty string for the removal. A
    // needless rewrite would show as a further entry.
    QCOMPARE(m_gnome.changes, (QStringList{QStringLiteral("Ctrl+Alt+P"), QStringLiteral("Ctrl+Alt+O"), QString()}));
    QTRY_VERIFY(find(QStringLiteral("addToGnome")));
    // With no combination set there is nothing to add, so the button shows but cannot be pressed.
    QVERIFY(!find(QStringLiteral("addToGnome"))->isEnabled());
    QCOMPARE(text(QStringLiteral("gnomeStatus")), offered);
}

void TestGnomeShortcut::combinationGnomeUsesIsRefused()
{
    m_shortcut.why = GlobalShortcut::Availability::NoPortal;
    m_gnome.bound = QStringLiteral("Ctrl+Alt+P");
    // Combination and command are both preset, so the row starts as already added.
    m_gnome.boundCommand = pickerCommand();
    m_gnome.usedBy.insert(QStringLiteral("Ctrl+Alt+T"), QStringLiteral("terminal"));
    start();
    QTRY_COMPARE(text(QStringLiteral("gnomeStatus")), added);
    // Drops what start() may have written, so that the empty list checked below speaks of the
    // refusal alone.
    m_settings->writes.clear();

    record(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T));
    QTRY_COMPARE(text(QStringLiteral("gnomeStatus")), QStringLiteral("GNOME already uses Ctrl+Alt+T for “terminal”; choose another combination."));
    // The combination in force stays, there and here.
    QCOMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Alt+P"));
    QCOMPARE(m_gnome.bound, QStringLiteral("Ctrl+Alt+P"));
    // A refused combination must not be saved, or the settings would differ from what GNOME holds.
    QVERIFY(m_settings->writes.isEmpty());

    // In Chinese too.
    click(find(QStringLiteral("languageChip:zh")));
    // Nothing is recorded again: a refusal already on show has to follow the change of language.
    QTRY_COMPARE(text(QStringLiteral("gnomeStatus")), QStringLiteral("GNOME 已将 Ctrl+Alt+T 用于“terminal”，请换一个组合键。"));
}

void TestGnomeShortcut::addedAtStartTakesOverFromTheGrab()
{
    // On GNOME under X11 GNOME holds the key itself; a grab of ours beside it would take the key from GNOME.
    m_settings->setValue(shortcutKey, QStringLiteral("Ctrl+Alt+K"));
    m_gnome.bound = QStringLiteral("Ctrl+Alt+K");
    m_gnome.boundCommand = pickerCommand();
    // A grab tried here would find the combination taken, yet the row must report no problem, as
    // the holder is GNOME acting for this application.
    m_shortcut.heldElsewhere = {QStringLiteral("Ctrl+Alt+K")}; // GNOME's grab came first
    start();
    QTRY_COMPARE(text(QStringLiteral("gnomeStatus")), added);
    QCOMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Alt+K"));
    QCOMPARE(text(QStringLiteral("shortcutProblem")), QString());
    QCOMPARE(m_shortcut.bound, QString());
    QVERIFY(!find(QStringLiteral("addToGnome")));
    // An entry found at start is taken as it is, not written again.
    QVERIFY(m_gnome.changes.isEmpty());
}

void TestGnomeShortcut::unreachableSettingsOfferNothing()
{
    m_shortcut.why = GlobalShortcut::Availability::NoPortal;
    m_gnome.available = false;
    start();
    // With neither a portal nor GNOME's settings, the row falls back to the plain Wayland
    // explanation.
    QTRY_COMPARE(text(QStringLiteral("shortcutProblem")),
                 QStringLiteral("This Wayland desktop offers no global shortcuts portal (org.freedesktop.portal.GlobalShortcuts); the tray icon "
                                "and Ctrl+K still open the quick picker."));
    QVERIFY(!find(QStringLiteral("addToGnome")));
    QCOMPARE(text(QStringLiteral("gnomeStatus")), QString());
    // The field is still shown, but disabled, since nothing could put a recorded combination in
    // force.
    QVERIFY(!find(QStringLiteral("shortcutField"))->isEnabled());
}

// The class is declared in a .cpp file, so the moc output has to be included after it, below.
QTEST_MAIN(TestGnomeShortcut)
#include "tst_gnomeshortcut.moc"
