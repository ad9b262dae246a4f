// The settings rows of the desktop side (the quick picker's global shortcut and its paste, keeping running in the tray) and
// what closing the window does, in the real window with a settings store in memory and a global shortcut that
// only records.
#include "approot.h"
#include "pickerpaste.h"
#include "fakeglobalshortcut.h"
#include "fakewindowpaster.h"
#include "memorysettingsstore.h"
#include "shellsettings.h"

#include "l10n/localecontroller.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "services/updateservice.h"
#include "theme/theme.h"
#include "storetesthelpers.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include "windowpixels.h"
#include "windowtree.h"

// The app's QML module is linked in statically, so its plugin class has to be referenced here;
// otherwise the linker may drop it and the engine would not find the module's types.
Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
// Lets the table of the paste row's test carry this enum as a column and fetch it back with its
// type.
Q_DECLARE_METATYPE(WindowPaster::Availability)

namespace
{
// The keys the switches and the shortcut field save under. Tests put values under them before
// start() and compare what was written afterwards, so they have to match the app's own keys
// exactly.
const QString shortcutKey = QStringLiteral("picker.shortcut");
const QString trayKey = QStringLiteral("window.keepInTray");
const QString pasteKey = QStringLiteral("picker.pasteIntoPreviousWindow");
}

// Runs the whole application for each case: init() lays out fresh folders, settings and reset
// fakes, the test changes what it needs, start() builds the AppRoot on them, and cleanup() takes
// it down again. Saved values and refusals that should count at startup have to be set before
// start(), because the app reads them while it comes up.
class TestDesktopShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultsAtFirstStart();
    void savedChoicesComeBack();
    void recordingTheShortcut_data();
    void recordingTheShortcut();
    void recordingNeedsAnExplicitStart();
    void refusedCombinations_data();
    void refusedCombinations();
    void refusedCombinationSavedEarlier();
    void shortcutHeldAtStart();
    void desktopWithoutGlobalShortcuts_data();
    void desktopWithoutGlobalShortcuts();
    void shortcutRowWaitsForTheDesktop_data();
    void shortcutRowWaitsForTheDesktop();
    void closingTheWindow_data();
    void closingTheWindow();
    void traySwitchWithoutATray_data();
    void traySwitchWithoutATray();
    void rowsSpeakBothLanguages();
    void pasteRowSaysWhetherItCanPaste_data();
    void pasteRowSaysWhetherItCanPaste();
    void drawerShowsItsSheet();
    void keyboardWalksTheDrawerToEverySetting_data();
    void keyboardWalksTheDrawerToEverySetting();
    void switchReadsOnAndOff();
    void drawerButtonHighlightIsCentred();

private:
    void start(bool openSettings = true);
    [[nodiscard]] QQuickWindow *window() const;
    [[nodiscard]] QQuickItem *find(const QString &name) const;
    void click(QQuickItem *item);
    [[nodiscard]] QString text(const QString &name) const;

    // Handed to AppRoot by address, as the clipboard and both fakes are, so they are members that
    // outlive each m_root.
    storetest::TestFolders m_folders;
    storetest::TestClipboard m_clipboard;
    // The data and document folders of the current test lie in here. init() replaces it, which
    // deletes the earlier directory, and by then cleanup() has already ended the app that used it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Not owned: init() moves the store into Platform and keeps this pointer to look inside. It
    // stays good across a restart of the app within one test, which is how saved choices can be
    // checked, and is replaced with the next store.
    MemorySettingsStore *m_settings = nullptr;
    // One object for all tests, so anything a test changes in it has to be put back in init().
    FakeGlobalShortcut m_shortcut;
    FakeWindowPaster m_paster;
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
    std::unique_ptr<UpdateService> m_updates;
    // Declared last so that it is destroyed first: it holds plain pointers to the members above.
    std::unique_ptr<AppRoot> m_root;
};

void TestDesktopShell::initTestCase()
{
    // The style has to be chosen before the first QML that imports Qt Quick Controls is loaded; a
    // later call has no effect on it.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    Platform::instance().registerSystemFacilities();
    LogService::instance().init();
    // The tests look at what a close does to the window; the test program itself goes on.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

// Qt Test calls this before every test and before every row of a test's data, so no row sees the
// settings or the bound combination that an earlier one left.
void TestDesktopShell::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + QStringLiteral("/data");
    m_folders.documentsFolder = m_dir->path() + QStringLiteral("/Documents");
    auto settings = std::make_unique<MemorySettingsStore>();
    // The pointer is taken before the move, since the unique_ptr is empty afterwards.
    m_settings = settings.get();
    Platform::instance().setSettings(std::move(settings));
    // The shortcut fake sends signals and so cannot be assigned afresh like the paster below; the
    // fields these tests touch are put back one by one. A new field that a test changes needs its
    // line here.
    m_shortcut.why = GlobalShortcut::Availability::Available;
    m_shortcut.heldElsewhere.clear();
    m_shortcut.bound.clear();
    m_shortcut.binds.clear();
    m_shortcut.pending.clear();
    // Back to the defaults of the fake: pasting available, no window class, no keys pressed.
    m_paster = {};
    m_analytics = RecordingAnalyticsClient::install();
    m_updates = std::make_unique<UpdateService>();
}

// The application goes first because it was given a plain pointer to the update service; the other
// way round it would hold a dangling pointer while it shuts down.
void TestDesktopShell::cleanup()
{
    m_root.reset();
    m_updates.reset();
}

// Builds the app on the fakes, waits until its window is exposed and its texts are loaded, and,
// unless told otherwise, clicks through the drawer to the settings page. A failed check in here
// returns from start() alone; the calling test goes on, so the first failure in the log is the one
// to read.
void TestDesktopShell::start(bool openSettings)
{
    m_root = std::make_unique<AppRoot>(
        AppRoot::Options {.clipboard = &m_clipboard, .folders = &m_folders, .updates = m_updates.get(), .shortcut = &m_shortcut, .paster = &m_paster});
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    // Tests compare the texts of rows as soon as start() returns, so the translations have to be
    // in place by then.
    QTRY_VERIFY(m_root->localeController().isLoaded());
    // A desktop with a tray, as most are; the tests of one without say so.
    m_root->shellSettings().setTrayAvailable(true);
    // The tests of closing, of the drawer and of its button begin at the page the window first
    // shows.
    if (!openSettings)
        return;
    click(find(QStringLiteral("drawerButton")));
    click(find(QStringLiteral("settingsEntry")));
    QTRY_VERIFY(find(QStringLiteral("settingsPage")));
}

// The first object the engine created, as a window; null when the QML failed to load or its root
// is something else. Needs m_root, so it must not be called before start().
QQuickWindow *TestDesktopShell::window() const
{
    return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().value(0));
}

// Gives null when there is no window or no such item is visible. Tests rely on that: a null result
// for "shortcutProblem" or "trayUnavailable" means the row shows no such line.
QQuickItem *TestDesktopShell::find(const QString &name) const
{
    return window() ? windowtree::findVisible(window()->contentItem(), name) : nullptr;
}

// Presses an item as a person would, through the window at the item's centre, so anything covering
// it would get the click instead. It waits for the item to be enabled, which makes it unfit for
// testing a disabled control.
void TestDesktopShell::click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    // The lower rows may sit below the fold of the offscreen window.
    window()->resize(1100, 900);
    // The layout follows the resize a little later, so this waits until the item's lower edge is
    // inside the window. An item 40 high at y 850 ends at 890 and passes in a window 900 high; at
    // y 870 it would end at 910 and the wait would run out.
    QTRY_VERIFY(item->mapToScene(QPointF(0, item->height())).y() <= window()->height());
    // Worked out after the resize, because the new layout may have moved the item.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
}

// A missing or hidden item gives a null string, which compares equal to an empty one. Comparing
// with QString() therefore accepts both a line that is not shown and one that is shown without
// text.
QString TestDesktopShell::text(const QString &name) const
{
    QQuickItem *item = find(name);
    return item ? item->property("text").toString() : QString();
}

// The settings store is empty here, so what is seen are the app's own defaults: Ctrl+Alt+P bound
// at the desktop and shown in the field, no problem line, and the tray switch off.
void TestDesktopShell::defaultsAtFirstStart()
{
    start();
    QCOMPARE(m_shortcut.bound, QStringLiteral("Ctrl+Alt+P"));
    QCOMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Alt+P"));
    QVERIFY(!find(QStringLiteral("shortcutProblem")));
    QVERIFY(!find(QStringLiteral("traySwitch"))->property("checked").toBool());
    // Nothing is written until the person chooses.
    QVERIFY(m_settings->writes.isEmpty());
    // Every existing row is still there, in its place, before the new ones.
    QList<qreal> rows;
    // Collects the height at which each row's label stands in the window, in the order the rows
    // are expected from top to bottom.
    for (const QString &row : {QStringLiteral("language"), QStringLiteral("version"), QStringLiteral("feedback"), QStringLiteral("shortcut"),
                               QStringLiteral("tray")})
        rows << find(QStringLiteral("settingsRowLabel:") + row)->mapToScene({}).y();
    // Sorted alone would let two rows share a height: 100, 150, 150 passes. The next check looks
    // for equal neighbours, and the two together ask for strictly growing positions.
    QVERIFY(std::is_sorted(rows.cbegin(), rows.cend()));
    QCOMPARE(std::adjacent_find(rows.cbegin(), rows.cend()), rows.cend());
}

// Changes both choices through the page, ends the app, and starts a second one on the same store,
// which has to come up with what the first one saved.
void TestDesktopShell::savedChoicesComeBack()
{
    start();
    click(find(QStringLiteral("traySwitch")));
    QQuickItem *field = find(QStringLiteral("shortcutField"));
    click(field);
    // The click above started the recording, so this combination is taken as the new shortcut and
    // saved.
    QTest::keyClick(window(), Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(m_settings->value(shortcutKey), std::optional(QStringLiteral("Ctrl+Shift+F9")));
    QCOMPARE(m_settings->value(trayKey), std::optional(QStringLiteral("true")));

    // The first app is ended before start() makes the second; start() alone would build the new
    // one while the old one still lived. The fake's bound combination is cleared too, so that
    // finding Ctrl+Shift+F9 there again proves that the second start bound it.
    m_root.reset();
    m_shortcut.bound.clear();
    start();
    QCOMPARE(m_shortcut.bound, QStringLiteral("Ctrl+Shift+F9"));
    QCOMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Shift+F9"));
    QVERIFY(find(QStringLiteral("traySwitch"))->property("checked").toBool());

    // Off again is saved as off, not forgotten.
    click(find(QStringLiteral("traySwitch")));
    // Asks for a stored "false"; a removed key would give no value and fail here.
    QCOMPARE(m_settings->value(trayKey), std::optional(QStringLiteral("false")));
}

// Every row begins with Ctrl+Alt+P bound and the field already recording. An expected text of
// "Ctrl+Alt+P" with nothing stored therefore means the keys changed nothing.
void TestDesktopShell::recordingTheShortcut_data()
{
    QTest::addColumn<QList<QKeyCombination>>("keys"); // pressed in order once the field has the focus
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("bound"); // what the desktop delivers afterwards
    QTest::addColumn<QString>("stored"); // null: nothing written
    QTest::addColumn<QString>("problem");

    const QKeyCombination ctrlShiftK(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K);
    QTest::newRow("a new combination") << QList {ctrlShiftK} << QStringLiteral("Ctrl+Shift+K") << QStringLiteral("Ctrl+Shift+K")
                                       << QStringLiteral("Ctrl+Shift+K") << QString();
    // Ctrl by itself, A and Shift+B are passed over without ending the recording; the fourth key,
    // Ctrl+Alt+Space, is the one that is taken.
    QTest::newRow("modifiers alone and plain letters are not shortcuts")
        << QList {QKeyCombination(Qt::ControlModifier, Qt::Key_Control), QKeyCombination(Qt::Key_A), QKeyCombination(Qt::ShiftModifier, Qt::Key_B),
                  QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space)}
        << QStringLiteral("Ctrl+Alt+Space") << QStringLiteral("Ctrl+Alt+Space") << QStringLiteral("Ctrl+Alt+Space") << QString();
    // The combination after Escape is the one the first row accepts, so it is ignored here for no
    // other reason than that recording has ended.
    QTest::newRow("Escape stops recording and keeps the old one")
        << QList {QKeyCombination(Qt::Key_Escape), ctrlShiftK} << QStringLiteral("Ctrl+Alt+P") << QStringLiteral("Ctrl+Alt+P") << QString() << QString();
    // Stored is an empty string here, not a null one: clearing is a choice and has to be written,
    // as "picker.shortcut=". A null string would say that nothing was written.
    QTest::newRow("Backspace clears it") << QList {QKeyCombination(Qt::Key_Backspace)} << QStringLiteral("None") << QString() << QStringLiteral("")
                                         << QString();
    // The test lists Ctrl+Alt+X as held elsewhere, so the fake refuses the bind and leaves its
    // bound combination as it was.
    QTest::newRow("held by another program: reported, the old one kept")
        << QList {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_X)} << QStringLiteral("Ctrl+Alt+P") << QStringLiteral("Ctrl+Alt+P")
        << QString() << QStringLiteral("Ctrl+Alt+X is already used by another program; Ctrl+Alt+P is kept.");
}

// Goes the keyboard's way: focus on the field, Return to start recording, then the keys of the row
// one after another. The desktop's side, the store and the row's texts are all compared, since a
// refusal has to leave the first two untouched.
void TestDesktopShell::recordingTheShortcut()
{
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QString, shown);
    QFETCH(QString, bound);
    QFETCH(QString, stored);
    QFETCH(QString, problem);

    m_shortcut.heldElsewhere = {QStringLiteral("Ctrl+Alt+X")};
    start();
    // Drops whatever was written so far, so that the comparison further down covers the recording
    // alone.
    m_settings->writes.clear();
    QQuickItem *field = find(QStringLiteral("shortcutField"));
    field->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Return);
    // The prompt in the field shows that recording is on. Keys sent before that would not be
    // recorded.
    QTRY_COMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Press a key combination…"));
    for (const QKeyCombination &key : keys)
        QTest::keyClick(window(), key.key(), key.keyboardModifiers());

    QTRY_COMPARE(text(QStringLiteral("shortcutFieldText")), shown);
    QCOMPARE(m_shortcut.bound, bound);
    // Compares the whole list of writes, so a second or a superfluous write fails as well. For the
    // first row the list is the single entry "picker.shortcut=Ctrl+Shift+K".
    QCOMPARE(m_settings->writes, stored.isNull() ? QStringList() : QStringList {shortcutKey + u'=' + stored});
    QCOMPARE(text(QStringLiteral("shortcutProblem")), problem);
    // Tab still leaves the field.
    QTest::keyClick(window(), Qt::Key_Tab);
    QTRY_VERIFY(!field->hasActiveFocus());
}

// Focus alone never records: a field that records whatever key comes next took Ctrl+F, meant for the search,
// after the window came back from the tray.
void TestDesktopShell::recordingNeedsAnExplicitStart()
{
    start();
    m_settings->writes.clear();
    QQuickItem *field = find(QStringLiteral("shortcutField"));
    const QString recordingText = QStringLiteral("Press a key combination…");

    field->forceActiveFocus(Qt::TabFocusReason);
    // Ctrl+Shift+K is a valid shortcut that recording would accept, so the unchanged text can only
    // come from the field not recording.
    QTest::keyClick(window(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Alt+P"));

    // Enter starts recording; leaving the field stops it, and coming back does not start it again.
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(text(QStringLiteral("shortcutFieldText")), recordingText);
    QTest::keyClick(window(), Qt::Key_Tab);
    QTRY_COMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Alt+P"));
    // Tab with Shift goes back to the field. It has the focus again, but shows the combination and
    // not the recording prompt.
    QTest::keyClick(window(), Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_VERIFY(field->hasActiveFocus());
    QCOMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Alt+P"));

    // A click starts it; Escape stops it; the window hidden to the tray and shown again finds it stopped.
    click(field);
    QTRY_COMPARE(text(QStringLiteral("shortcutFieldText")), recordingText);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_COMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Alt+P"));
    // Hiding takes the activation away from the window. It has to be asked for again and waited
    // for below, or the key that follows might not reach the field at all and the check would
    // prove nothing.
    window()->hide();
    window()->show();
    window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    // A combination the window itself leaves alone (Ctrl+F would go to the library's search).
    QTest::keyClick(window(), Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Alt+P"));
    QCOMPARE(m_shortcut.bound, QStringLiteral("Ctrl+Alt+P"));
    // Covers the whole test: two recordings were started and given up, and neither may have left
    // anything in the store.
    QVERIFY(m_settings->writes.isEmpty());
}

// Two reasons to refuse, each with its own message. Common editing keys are refused however many
// modifiers they have, and other keys are refused with a single modifier unless that is Super or
// the key is a function key. The rows with an empty problem mark the other side of each limit.
void TestDesktopShell::refusedCombinations_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("problem"); // empty: taken
    // Both endings start with a space because each row puts its combination in front: "Ctrl+F" +
    // common gives the full message. They name Ctrl+Alt+P, the default that start() leaves bound.
    const QString common = QStringLiteral(" is a common key in other programs and cannot be the global shortcut; Ctrl+Alt+P is kept.");
    const QString simple
        = QStringLiteral(" is too easily pressed by accident: a global shortcut needs two modifiers, Super or a function key; Ctrl+Alt+P is kept.");
    QTest::newRow("Ctrl+F, the search") << QKeyCombination(Qt::ControlModifier, Qt::Key_F) << QStringLiteral("Ctrl+F") + common;
    QTest::newRow("Ctrl+C") << QKeyCombination(Qt::ControlModifier, Qt::Key_C) << QStringLiteral("Ctrl+C") + common;
    QTest::newRow("Ctrl+V") << QKeyCombination(Qt::ControlModifier, Qt::Key_V) << QStringLiteral("Ctrl+V") + common;
    QTest::newRow("Ctrl+Z") << QKeyCombination(Qt::ControlModifier, Qt::Key_Z) << QStringLiteral("Ctrl+Z") + common;
    QTest::newRow("Ctrl+S") << QKeyCombination(Qt::ControlModifier, Qt::Key_S) << QStringLiteral("Ctrl+S") + common;
    QTest::newRow("redo has two modifiers and is still common")
        << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z) << QStringLiteral("Ctrl+Shift+Z") + common;
    QTest::newRow("word selection") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Left) << QStringLiteral("Ctrl+Shift+Left") + common;
    // With a second modifier the kind of key no longer matters: Alt+K is refused here, while
    // Ctrl+Shift+K is accepted below, and likewise Ctrl+5 against Ctrl+Alt+5.
    QTest::newRow("one modifier and a letter") << QKeyCombination(Qt::AltModifier, Qt::Key_K) << QStringLiteral("Alt+K") + simple;
    QTest::newRow("one modifier and a digit") << QKeyCombination(Qt::ControlModifier, Qt::Key_5) << QStringLiteral("Ctrl+5") + simple;
    QTest::newRow("one modifier and Space") << QKeyCombination(Qt::AltModifier, Qt::Key_Space) << QStringLiteral("Alt+Space") + simple;
    QTest::newRow("two modifiers") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K) << QString();
    QTest::newRow("two modifiers and a digit") << QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_5) << QString();
    QTest::newRow("Super") << QKeyCombination(Qt::MetaModifier, Qt::Key_K) << QString();
    // The one accepted row without any modifier.
    QTest::newRow("a function key") << QKeyCombination(Qt::Key_F9) << QString();
    QTest::newRow("a function key with one modifier") << QKeyCombination(Qt::ShiftModifier, Qt::Key_F8) << QString();
}

void TestDesktopShell::refusedCombinations()
{
    QFETCH(QKeyCombination, key);
    QFETCH(QString, problem);

    start();
    m_settings->writes.clear();
    // Starting the app already bound the default. With that entry gone, an empty list after the
    // key press means the desktop was not asked.
    m_shortcut.binds.clear();
    click(find(QStringLiteral("shortcutField")));
    QTRY_COMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Press a key combination…"));
    QTest::keyClick(window(), key.key(), key.keyboardModifiers());

    // The portable spelling is what the app hands to the desktop and saves. It does not depend on
    // the system's language, and it writes Super as Meta, so the Super row expects "Meta+K".
    const QString sequence = QKeySequence(key).toString(QKeySequence::PortableText);
    // A refused key is waited for here. For an accepted one the problem is empty before and after,
    // so this passes at once, and the checks below count on keyClick() having delivered the key
    // before it returned.
    QTRY_COMPARE(text(QStringLiteral("shortcutProblem")), problem);
    if (problem.isEmpty()) {
        QCOMPARE(m_shortcut.bound, sequence);
        QCOMPARE(m_settings->writes, QStringList {shortcutKey + u'=' + sequence});
    } else {
        // Refused before the desktop is asked: nothing is taken from other programs, nothing saved.
        QVERIFY(m_shortcut.binds.isEmpty());
        QCOMPARE(m_shortcut.bound, QStringLiteral("Ctrl+Alt+P"));
        QVERIFY(m_settings->writes.isEmpty());
        QCOMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("Ctrl+Alt+P"));
    }
}

// A common key saved by an earlier version is not bound at the next start, and the row says why.
void TestDesktopShell::refusedCombinationSavedEarlier()
{
    // Put in the store directly, since the settings page would refuse to record it.
    m_settings->values.insert(shortcutKey, QStringLiteral("Ctrl+F"));
    start();
    // The start made no bind at all, so the default did not step in for the refused choice either.
    QVERIFY(m_shortcut.binds.isEmpty());
    QCOMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("None"));
    QCOMPARE(text(QStringLiteral("shortcutProblem")),
             QStringLiteral("Ctrl+F is a common key in other programs and cannot be the global shortcut; no shortcut is set."));
}

// Unlike a common key, this combination is acceptable in itself, and it is the desktop that
// refuses it. At startup there is no earlier shortcut to keep, so the field says "None" and the
// message ends differently from the one shown after recording.
void TestDesktopShell::shortcutHeldAtStart()
{
    m_settings->values.insert(shortcutKey, QStringLiteral("Ctrl+Alt+X"));
    m_shortcut.heldElsewhere = {QStringLiteral("Ctrl+Alt+X")};
    start();
    QCOMPARE(text(QStringLiteral("shortcutFieldText")), QStringLiteral("None"));
    QCOMPARE(text(QStringLiteral("shortcutProblem")), QStringLiteral("Ctrl+Alt+X is already used by another program; no shortcut is set."));
    // The choice stays saved for a start at which the other program is gone.
    QCOMPARE(m_settings->value(shortcutKey), std::optional(QStringLiteral("Ctrl+Alt+X")));
}

// Each reason for having no global shortcuts has a text of its own; both tell the person the ways
// to the quick picker that remain.
void TestDesktopShell::desktopWithoutGlobalShortcuts_data()
{
    QTest::addColumn<GlobalShortcut::Availability>("why");
    QTest::addColumn<QString>("problem");
    QTest::newRow("Wayland without the portal")
        << GlobalShortcut::Availability::NoPortal
        << QStringLiteral("This Wayland desktop offers no global shortcuts portal (org.freedesktop.portal.GlobalShortcuts); the tray icon "
                          "and Ctrl+K still open the quick picker.");
    QTest::newRow("another display") << GlobalShortcut::Availability::UnsupportedDisplay
                                     << QStringLiteral("Global shortcuts are not available on this display; the tray icon and Ctrl+K still "
                                                       "open the quick picker.");
}

void TestDesktopShell::desktopWithoutGlobalShortcuts()
{
    QFETCH(GlobalShortcut::Availability, why);
    QFETCH(QString, problem);

    // Set before start(), so the app finds the desktop without shortcuts from the beginning. The
    // fake then answers a bind with Unsupported and keeps nothing bound.
    m_shortcut.why = why;
    start();
    QCOMPARE(text(QStringLiteral("shortcutProblem")), problem);
    QVERIFY(!find(QStringLiteral("shortcutField"))->isEnabled());
    QVERIFY(m_shortcut.bound.isEmpty());
    // The app may not write the missing shortcut down as a choice; the same settings could be used
    // on a desktop that offers shortcuts.
    QVERIFY(m_settings->writes.isEmpty());
}

// One row for each way the wait can end. In both, the app has already asked for Ctrl+Alt+P while
// the answer was open.
void TestDesktopShell::shortcutRowWaitsForTheDesktop_data()
{
    QTest::addColumn<GlobalShortcut::Availability>("answer");
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("the portal offers global shortcuts") << GlobalShortcut::Availability::Available << QStringLiteral("Ctrl+Alt+P") << QString() << true;
    QTest::newRow("the portal lacks them")
        << GlobalShortcut::Availability::NoPortal << QStringLiteral("None")
        << QStringLiteral("This Wayland desktop offers no global shortcuts portal (org.freedesktop.portal.GlobalShortcuts); the tray icon "
                          "and Ctrl+K still open the quick picker.")
        << false;
}

// The window and its rows are there before the desktop says whether it offers global shortcuts; the row follows
// the answer when it comes.
void TestDesktopShell::shortcutRowWaitsForTheDesktop()
{
    QFETCH(GlobalShortcut::Availability, answer);
    QFETCH(QString, fieldText);
    QFETCH(QString, problem);
    QFETCH(bool, enabled);

    // While Checking, the fake accepts a bind but just remembers it as pending. The row has to
    // show no problem yet, as nothing has failed, and its field stays disabled until the answer is
    // known.
    m_shortcut.why = GlobalShortcut::Availability::Checking;
    start();
    QCOMPARE(text(QStringLiteral("shortcutProblem")), QString());
    QVERIFY(!find(QStringLiteral("shortcutField"))->isEnabled());

    // The fake changes its availability, moves the pending combination to bound if the answer is
    // yes, and then signals the change. With NoPortal the pending one stays where it is and
    // nothing is bound.
    m_shortcut.answer(answer);
    QTRY_COMPARE(text(QStringLiteral("shortcutFieldText")), fieldText);
    QCOMPARE(text(QStringLiteral("shortcutProblem")), problem);
    QCOMPARE(find(QStringLiteral("shortcutField"))->isEnabled(), enabled);
    // The combination can have come from the pending bind of the start: nobody pressed a key or
    // chose anything in this test.
    QCOMPARE(m_shortcut.bound, enabled ? QStringLiteral("Ctrl+Alt+P") : QString());
    // Nothing was chosen by the person: the saved choice stays as it was.
    QVERIFY(m_settings->writes.isEmpty());
}

// Hiding needs both the saved option and a tray that is shown. The third row has the option
// without the tray and must close like the default.
void TestDesktopShell::closingTheWindow_data()
{
    QTest::addColumn<bool>("keepInTray");
    QTest::addColumn<bool>("trayShown");
    QTest::addColumn<bool>("keepsRunning");
    QTest::newRow("default: closing ends the application") << false << true << false;
    QTest::newRow("tray option on: the window hides") << true << true << true;
    // Hiding with nothing to come back from would leave the application running out of reach.
    QTest::newRow("tray option on, but no tray on this desktop") << true << false << false;
}

void TestDesktopShell::closingTheWindow()
{
    QFETCH(bool, keepInTray);
    QFETCH(bool, trayShown);
    QFETCH(bool, keepsRunning);

    if (keepInTray)
        m_settings->values.insert(trayKey, QStringLiteral("true"));
    start(false);
    // Comes after start(), which itself reports a tray as available and would overwrite an earlier
    // value.
    m_root->shellSettings().setTrayAvailable(trayShown);

    // QWindow::close() is true when the close went through, which ends the application with its last window.
    const bool closed = window()->close();
    // A window that hides instead refuses the close event, so close() gives false exactly when the
    // app is to keep running. The window is out of sight in both cases, which is why visibility
    // alone could not tell them apart.
    QCOMPARE(closed, !keepsRunning);
    QTRY_VERIFY(!window()->isVisible());
    if (keepsRunning) {
        // The tray's "Open Lumarquill" brings it back.
        QMetaObject::invokeMethod(window(), "bringToFront");
        QTRY_VERIFY(window()->isVisible());
    }
}

// The saved value differs between the rows although the switch must look the same in all of them;
// it matters again once a tray appears.
void TestDesktopShell::traySwitchWithoutATray_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("savedOn"); // the option was turned on where a tray showed
    QTest::addColumn<QString>("reason");

    const QString english = QStringLiteral("This desktop shows no tray icons, so closing the window ends Lumarquill.");
    const QString chinese = QStringLiteral("此桌面不显示托盘图标，关闭窗口即退出 Lumarquill。");
    QTest::newRow("English, never turned on") << QStringLiteral("en") << false << english;
    QTest::newRow("English, saved on") << QStringLiteral("en") << true << english;
    QTest::newRow("Chinese, saved on") << QStringLiteral("zh") << true << chinese;
}

void TestDesktopShell::traySwitchWithoutATray()
{
    QFETCH(QString, language);
    QFETCH(bool, savedOn);
    QFETCH(QString, reason);
    if (savedOn)
        m_settings->values.insert(trayKey, QStringLiteral("true"));
    start();
    // Takes back the tray that start() reported, as on a desktop that loses its tray while the
    // page is open.
    m_root->shellSettings().setTrayAvailable(false);
    click(find(QStringLiteral("languageChip:") + language));
    QTRY_COMPARE(text(QStringLiteral("trayUnavailable")), reason);

    // Off and out of reach, whatever was saved: closing the window would end the application.
    QQuickItem *control = find(QStringLiteral("traySwitch"));
    QVERIFY(!control->property("checked").toBool());
    QVERIFY(!control->isEnabled());
    // Screen readers get the same reason as the visible line, as the description of the switch.
    QCOMPARE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description), reason);
    // The click is sent by hand because click() waits for an enabled item and would fail on this
    // one.
    const QPointF centre = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
    QVERIFY(!control->property("checked").toBool());
    // Showing the switch as off must not change the store: "true" stays "true", and a choice that
    // was not made stays absent.
    QCOMPARE(m_settings->value(trayKey), savedOn ? std::optional(QStringLiteral("true")) : std::nullopt);
    QVERIFY(!m_root->shellSettings().hidesOnClose());

    // A tray appears: the switch shows the saved choice and can be turned; it goes again with the tray.
    m_root->shellSettings().setTrayAvailable(true);
    QTRY_VERIFY(control->isEnabled());
    QVERIFY(!find(QStringLiteral("trayUnavailable")));
    // With a tray the switch goes back to the saved choice, so it is on in the rows that saved it
    // and off in the other.
    QCOMPARE(control->property("checked").toBool(), savedOn);
    click(control);
    QTRY_COMPARE(control->property("checked").toBool(), !savedOn);
    m_root->shellSettings().setTrayAvailable(false);
    QTRY_VERIFY(!control->isEnabled());
    // In the first row the click above has just turned the option on, so this again finds a saved
    // choice that is on behind a switch that shows off.
    QVERIFY(!control->property("checked").toBool());
    QVERIFY(find(QStringLiteral("trayUnavailable")));
}

// Walks through the refusals in Chinese and then changes the language while one of them is on
// show. The shortcut is set through the settings object directly, since recording it in the field
// has tests of its own.
void TestDesktopShell::rowsSpeakBothLanguages()
{
    m_shortcut.heldElsewhere = {QStringLiteral("Ctrl+Alt+X")};
    start();
    click(find(QStringLiteral("languageChip:zh")));
    QTRY_COMPARE(text(QStringLiteral("settingsRowLabel:shortcut")), QStringLiteral("快速选择快捷键"));
    QCOMPARE(text(QStringLiteral("settingsRowLabel:tray")), QStringLiteral("关闭窗口后在托盘中继续运行"));
    // setShortcut() gives false for a refused combination and keeps the one before it, so each of
    // the following messages still names Ctrl+Alt+P.
    QVERIFY(m_root->shellSettings().setShortcut(QStringLiteral("Ctrl+Alt+X")) == false);
    QTRY_COMPARE(text(QStringLiteral("shortcutProblem")), QStringLiteral("Ctrl+Alt+X 已被其他程序占用，仍使用 Ctrl+Alt+P。"));
    QVERIFY(m_root->shellSettings().setShortcut(QStringLiteral("Ctrl+C")) == false);
    QTRY_COMPARE(text(QStringLiteral("shortcutProblem")), QStringLiteral("Ctrl+C 是其他程序常用的快捷键，不能用作全局快捷键，仍使用 Ctrl+Alt+P。"));
    QVERIFY(m_root->shellSettings().setShortcut(QStringLiteral("Alt+K")) == false);
    QTRY_COMPARE(text(QStringLiteral("shortcutProblem")), QStringLiteral("Alt+K 容易误按：全局快捷键需要两个修饰键、Super 键或功能键，仍使用 Ctrl+Alt+P。"));
    // Brings back the message for a combination held elsewhere. No further attempt follows the
    // change of language, so the English text below has to come from the refusal already on show
    // being translated anew.
    QVERIFY(m_root->shellSettings().setShortcut(QStringLiteral("Ctrl+Alt+X")) == false);
    click(find(QStringLiteral("languageChip:en")));
    QTRY_COMPARE(text(QStringLiteral("shortcutProblem")), QStringLiteral("Ctrl+Alt+X is already used by another program; Ctrl+Alt+P is kept."));
    // Both controls are named for screen readers.
    for (const QString &name : {QStringLiteral("shortcutField"), QStringLiteral("traySwitch")}) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(find(name));
        QVERIFY2(accessible && !accessible->text(QAccessible::Name).isEmpty(), qPrintable(name));
    }
}

// The label is the same wherever the app runs, and the note changes with what the display allows.
// The notes are compared word for word, so a change to a translation has to be made here too.
void TestDesktopShell::pasteRowSaysWhetherItCanPaste_data()
{
    QTest::addColumn<WindowPaster::Availability>("why");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("note");

    QTest::newRow("X11") << WindowPaster::Availability::Available << QStringLiteral("en")
                         << QStringLiteral("Paste into the previous window after choosing")
                         << QStringLiteral("The chosen prompt is pasted into the window you were in before the quick picker opened. What "
                                           "the clipboard held before comes back once Lumarquill has seen that window take the prompt. "
                                           "If it sees none within a minute (some programs read through another process, which it "
                                           "cannot tell apart), the prompt stays on the clipboard and the earlier content is let go; "
                                           "whatever is copied meanwhile stays. Content a password manager marked as secret never "
                                           "comes back.");
    QTest::newRow("X11, Chinese")
        << WindowPaster::Availability::Available << QStringLiteral("zh") << QStringLiteral("选择后粘贴到原窗口")
        << QStringLiteral("选中的提示词会粘贴到打开快速选择前所在的窗口。Lumarquill 看到该窗口取走提示词后，剪贴板原有的内容才会恢复。"
                          "若一分钟内没有看到（有些程序经由别的进程读取，无法分辨），提示词就留在剪贴板上，原有内容不再保留；"
                          "期间复制的内容则保留不变。密码管理器标为机密的内容不会恢复。");
    QTest::newRow("Wayland") << WindowPaster::Availability::Wayland << QStringLiteral("en")
                             << QStringLiteral("Paste into the previous window after choosing")
                             << QStringLiteral("Wayland does not let programs paste into other windows; the quick picker copies the prompt, "
                                               "and you paste it with Ctrl+V.");
    QTest::newRow("Wayland, Chinese") << WindowPaster::Availability::Wayland << QStringLiteral("zh") << QStringLiteral("选择后粘贴到原窗口")
                                      << QStringLiteral("Wayland 不允许程序向其他窗口粘贴；快速选择会复制提示词，请按 Ctrl+V 粘贴。");
    QTest::newRow("no display") << WindowPaster::Availability::UnsupportedDisplay << QStringLiteral("en")
                                << QStringLiteral("Paste into the previous window after choosing")
                                << QStringLiteral("This display cannot paste into other windows; the quick picker copies the prompt, and you "
                                                  "paste it yourself.");
}

// Off until chosen; the choice is saved. Where pasting cannot work the switch is off and cannot be turned on, and
// the row says why, in the current language, whatever was chosen on another desktop.
void TestDesktopShell::pasteRowSaysWhetherItCanPaste()
{
    QFETCH(WindowPaster::Availability, why);
    QFETCH(QString, language);
    QFETCH(QString, label);
    QFETCH(QString, note);
    const bool available = why == WindowPaster::Availability::Available;
    m_paster.why = why;
    // The language is saved before the start, so the page comes up in it without a click on a
    // language chip.
    m_settings->values.insert(QStringLiteral("i18n.locale"), language);
    // Where pasting cannot work the option is saved as on, as if chosen on another desktop; an
    // empty store would leave the switch off anyway and show nothing.
    if (!available)
        m_settings->values.insert(pasteKey, QStringLiteral("true"));
    start();
    QTRY_COMPARE(text(QStringLiteral("settingsRowLabel:paste")), label);
    QCOMPARE(text(QStringLiteral("pasteNote")), note);
    QQuickItem *control = find(QStringLiteral("pasteSwitch"));
    QVERIFY(control);
    QCOMPARE(control->isEnabled(), available);
    // Off in every row, for two reasons: nothing is saved where pasting works, and elsewhere the
    // saved "true" must not count.
    QVERIFY(!control->property("checked").toBool());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->text(QAccessible::Name) == label);
    if (!available) {
        // The picker asks this when a prompt is chosen, so it has to follow what the display
        // allows and not the saved value.
        QVERIFY(!m_root->pickerPaste().wanted());
        return;
    }
    // Showing the row has written no default; the first value in the store comes from the click.
    QVERIFY(!m_settings->value(pasteKey));
    click(control);
    QTRY_COMPARE(m_settings->value(pasteKey), std::optional(QStringLiteral("true")));
    QVERIFY(m_root->pickerPaste().wanted());
    click(control);
    QTRY_COMPARE(m_settings->value(pasteKey), std::optional(QStringLiteral("false")));
}

// The drawer's sheet is drawn under its entries, whatever the renderer (the software one here), in the theme's
// colour for it.
void TestDesktopShell::drawerShowsItsSheet()
{
    start(false);
    click(find(QStringLiteral("drawerButton")));
    // A drawer is a popup, which is not an item itself, so it has its own lookup.
    QObject *drawer = windowtree::findPopup(window()->contentItem(), QStringLiteral("drawer"));
    QVERIFY(drawer);
    // The position runs from 0 (closed) to 1 (fully open). A picture taken during the slide would
    // show part of the sheet outside the window.
    QTRY_COMPARE(drawer->property("position").toReal(), 1.0);
    const auto *background = qvariant_cast<QQuickItem *>(drawer->property("background"));
    QVERIFY(background && !background->childItems().isEmpty());
    const QColor sheetColor = background->childItems().first()->property("color").value<QColor>();
    QCOMPARE(sheetColor, Theme::instance()->role(QStringLiteral("surfaceContainerLow")));
    const QRectF sheet = background->mapRectToScene(QRectF(0, 0, background->width(), background->height()));
    // Counts the pixels in the sheet's area that have its colour. The entries and their texts
    // cover some of it, so more than half is asked for and not the whole.
    QTRY_VERIFY2(windowpixels::shareOfColor(window()->grabWindow(), sheet, sheetColor) > 0.5, "the drawer's sheet is not drawn");
}

void TestDesktopShell::keyboardWalksTheDrawerToEverySetting_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("libraryText");
    QTest::addColumn<QString>("settingsText");
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Prompt Library") << QStringLiteral("Settings");
    QTest::newRow("zh") << QStringLiteral("zh") << QStringLiteral("提示词库") << QStringLiteral("设置");
}

// Enter on the drawer button opens the drawer with the shown page's entry focused and outlined; the arrow keys
// move between the entries, Enter opens one, Escape closes the drawer; the focus goes back to the drawer
// button, and Tab from there reaches every control of the settings page in order.
void TestDesktopShell::keyboardWalksTheDrawerToEverySetting()
{
    QFETCH(QString, language);
    QFETCH(QString, libraryText);
    QFETCH(QString, settingsText);
    m_settings->values.insert(QStringLiteral("i18n.locale"), language);
    start(false);
    QObject *drawer = nullptr;
    // Name of the item with the keyboard focus; empty when nothing has it, so a lost focus shows
    // as a failed comparison and not as a crash.
    const auto focused = [this] { return window()->activeFocusItem() ? window()->activeFocusItem()->objectName() : QString(); };
    // An entry is outlined when the border of its background has a width above 0. QML's border is
    // a grouped property, so it is read as an object first and its width from that.
    const auto outlined = [](QQuickItem *item) { return qvariant_cast<QQuickItem *>(item->property("background"))->property("border").value<QObject *>()->property("width").toInt() > 0; };

    find(QStringLiteral("drawerButton"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Return);
    // The assignment sits inside the check on purpose: each retry looks the drawer up again, and
    // the pointer found last is the one used from here on.
    QTRY_VERIFY((drawer = windowtree::findPopup(window()->contentItem(), QStringLiteral("drawer"))));
    QTRY_COMPARE(drawer->property("opened").toBool(), true);
    QTRY_COMPARE(focused(), QStringLiteral("libraryEntry"));
    auto *libraryEntry = window()->activeFocusItem();
    QCOMPARE(libraryEntry->property("text").toString(), libraryText);
    QVERIFY(outlined(libraryEntry));
    QTest::keyClick(window(), Qt::Key_Down);
    QCOMPARE(focused(), QStringLiteral("settingsEntry"));
    QCOMPARE(window()->activeFocusItem()->property("text").toString(), settingsText);
    QVERIFY(outlined(window()->activeFocusItem()));
    QVERIFY(!outlined(libraryEntry));
    // Down on the last entry goes round to the first, and Up on the first goes round to the last.
    QTest::keyClick(window(), Qt::Key_Down);
    QCOMPARE(focused(), QStringLiteral("libraryEntry"));
    QTest::keyClick(window(), Qt::Key_Up);
    QCOMPARE(focused(), QStringLiteral("settingsEntry"));
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(find(QStringLiteral("settingsPage")));
    QTRY_COMPARE(drawer->property("visible").toBool(), false);
    // Choosing an entry closes the drawer, and the focus has to land on its button, as the walk
    // with Tab below counts from there.
    QTRY_COMPARE(focused(), QStringLiteral("drawerButton"));

    // Tab skips disabled controls, so this order needs the shortcut, pasting and a tray all to be
    // available, which init() and start() see to. A new control on the page belongs in this list
    // at its place.
    const QStringList rows { QStringLiteral("languageChip:system"), QStringLiteral("languageChip:en"), QStringLiteral("languageChip:zh"),
        QStringLiteral("themeChip:system"), QStringLiteral("themeChip:light"), QStringLiteral("themeChip:dark"),
        QStringLiteral("updateButton"), QStringLiteral("contactButton"), QStringLiteral("shortcutField"), QStringLiteral("pasteSwitch"),
        QStringLiteral("traySwitch") };
    for (const QString &row : rows) {
        QTest::keyClick(window(), Qt::Key_Tab);
        QCOMPARE(focused(), row);
    }
    // Space presses what Tab reached: the tray switch.
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_COMPARE(m_settings->value(trayKey), std::optional(QStringLiteral("true")));

    // Reopened, the drawer starts on the page shown; Escape closes it and the drawer button has the focus again.
    find(QStringLiteral("drawerButton"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(drawer->property("opened").toBool(), true);
    // The first time the focus began on the library's entry; now the settings page is the one
    // shown, so it begins there.
    QTRY_COMPARE(focused(), QStringLiteral("settingsEntry"));
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_COMPARE(drawer->property("visible").toBool(), false);
    QTRY_COMPARE(focused(), QStringLiteral("drawerButton"));
    QVERIFY(find(QStringLiteral("settingsPage")));
}

// Under the software renderer (the tests' own) the switch's on and off differ plainly: the handle is drawn, in
// another place and colour, and the track's colour changes.
void TestDesktopShell::switchReadsOnAndOff()
{
    start();
    QQuickItem *control = find(QStringLiteral("traySwitch"));
    auto *track = control->findChild<QQuickItem *>(QStringLiteral("switchTrack"));
    auto *handle = control->findChild<QQuickItem *>(QStringLiteral("switchHandle"));
    QVERIFY(track && handle);
    // Takes a picture of the window and cuts out the track. The picture is in device pixels and
    // the track in the window's units, hence the scale: at twice the resolution, a track at x 100
    // is cut at pixel 200.
    const auto grab = [&] {
        QImage image = window()->grabWindow();
        const qreal scale = image.width() / qreal(window()->width());
        const QRectF rect = track->mapRectToScene(QRectF(0, 0, track->width(), track->height()));
        return image.copy(QRectF(rect.topLeft() * scale, rect.size() * scale).toRect());
    };
    // Reads the pixel at the centre of the handle where it stands now, not where it stood when the
    // picture was taken. Each picture has to be read before the handle moves on.
    const auto handleColour = [&](const QImage &image) {
        const QPointF centre = handle->mapToItem(track, QPointF(handle->width() / 2, handle->height() / 2));
        const qreal scale = image.width() / track->width();
        return image.pixelColor((centre * scale).toPoint());
    };
    const QImage off = grab();
    // Read before the click: afterwards the handle is at the other end, and the same picture would
    // give the colour of the track.
    const QColor offHandle = handleColour(off);
    click(control);
    QTRY_VERIFY(control->property("checked").toBool());
    // Waits until the handle has finished sliding and rests 4 from the right end. With a track 52
    // wide and a handle 24 wide that is x 24.
    QTRY_COMPARE(handle->property("x").toReal(), track->width() - handle->width() - 4);
    const QImage on = grab();
    const QColor onHandle = handleColour(on);
    // The track is sampled at the end the handle has left: near the left edge when on, near the
    // right edge when off.
    const QColor trackOn = on.pixelColor(6, on.height() / 2);
    const QColor trackOff = off.pixelColor(off.width() - 8, off.height() / 2);
    // Sum of the differences in red, green and blue, from 0 for equal colours to 765 between black
    // and white.
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // The handle shows against its track in both states, and the two states differ in track and handle.
    QVERIFY2(distance(onHandle, trackOn) > 200, qPrintable(onHandle.name() + u' ' + trackOn.name()));
    QVERIFY2(distance(offHandle, trackOff) > 150, qPrintable(offHandle.name() + u' ' + trackOff.name()));
    QVERIFY(distance(trackOn, trackOff) > 200);
    QVERIFY(distance(onHandle, offHandle) > 200);
}

// Pressing (or hovering) the drawer button lights a circle around its icon, not a stray one in the window's
// corner.
void TestDesktopShell::drawerButtonHighlightIsCentred()
{
    start(false);
    QQuickItem *button = find(QStringLiteral("drawerButton"));
    const QRectF area = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
    // The picture to compare with, taken before the press.
    const QImage before = window()->grabWindow();
    // A press without a release keeps the button down, and with it the highlight, while the
    // pictures are taken.
    QTest::mousePress(window(), Qt::LeftButton, {}, area.center().toPoint());
    QTRY_VERIFY(button->property("down").toBool());
    auto *highlight = qvariant_cast<QQuickItem *>(button->property("background"));
    QVERIFY(highlight);
    // The circle has to share the button's centre; a background left at the window's origin would
    // be found here.
    QCOMPARE(highlight->mapRectToScene(QRectF(0, 0, highlight->width(), highlight->height())).center(), area.center());
    QImage after;
    // Beside the icon, inside the circle, the colour changes; the window's corner stays as it was.
    const QPoint beside = (area.center() + QPointF(16, 0)).toPoint();
    // The highlight may fade in, so a new picture is taken on each retry until the point differs.
    // The last one is kept in "after" and used for the corners below.
    QTRY_VERIFY((after = window()->grabWindow()).pixel(beside) != before.pixel(beside));
    for (const QPoint corner : {QPoint(1, 1), QPoint(4, 4), QPoint(8, 2)})
        QCOMPARE(after.pixel(corner), before.pixel(corner));
    // Let go away from the button, so it is not pressed.
    QTest::mouseRelease(window(), Qt::LeftButton, {}, QPoint(window()->width() / 2, window()->height() / 2));
}

// Supplies main() and runs the private slots in the order they are declared in the class; a slot
// whose name ends in _data fills the table for the test of the same name.
QTEST_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
