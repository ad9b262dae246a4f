// The quick picker in the real window (offscreen), with a test clipboard, a global shortcut that only records
// and a recording analytics client: the tests open it as a person would, type, move, fill and copy, and check
// the clipboard, the use recorded, the events and where the focus goes.
#include "approot.h"
#include "fakeglobalshortcut.h"
#include "fakewindowpaster.h"
#include "pickercontroller.h"
#include "pickerpaste.h"

#include "picker/usagestore.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "store/promptstore.h"
#include "storetesthelpers.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "windowtree.h"

// A plugin linked statically is registered only if something refers to it. Without this macro the
// engine could not find the types of the QML module when AppRoot loads the window.
Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
using Event = RecordedAnalyticsEvent;
using storetest::makePrompt;
Q_DECLARE_METATYPE(std::optional<QString>)

namespace
{
// Two variables in three places: {text} comes twice, so the tests can check that it gets one field
// and that its value lands in both places.
const QString translateContent = QStringLiteral("Translate {text} into {lang}, keep {text} short");
}

class TestPickerWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shortcutOpensTypeFiltersEnterCopies();
    void enterRightAfterTypingWaitsForTheResults();
    void enterRightAfterTheFirstOpeningCopiesTheFirstResult();
    void keysMoveTheSelection_data();
    void keysMoveTheSelection();
    void placeholdersAreFilledInThePicker();
    void emptyFieldIsReportedAndNothingCopied();
    void ctrlEnterCopiesTheContentUnchanged();
    void escapeGoesBackAStep();
    void opensFromTheWindowWithCtrlK();
    void losingTheFocusToAnyWindowHidesIt_data();
    void losingTheFocusToAnyWindowHidesIt();
    void mouseCopiesTheClickedPrompt();
    void failedCopyKeepsThePickerOpen();
    void theListedOfTwoRecordsWithOneIdIsCopied();
    void screenReadersHearCountAndSelection();
    void rowsFitTheirTextInBothScripts();
    void variableStepHintsAtBracesThatAreNoPlaceholder();
    void chosenPromptIsPastedIntoThePreviousWindow_data();
    void chosenPromptIsPastedIntoThePreviousWindow();
    void aSecondPasteBeforeThePutBackKeepsTheFirstEarlierContent();
    void anOpeningFromOurWindowNeitherPastesNorMovesTheFocus_data();
    void anOpeningFromOurWindowNeitherPastesNorMovesTheFocus();
    void openedAgainWhileShownItKeepsItsWindow_data();
    void openedAgainWhileShownItKeepsItsWindow();
    void aWindowClosedMeanwhileLeavesNoPasteForAThird_data();
    void aWindowClosedMeanwhileLeavesNoPasteForAThird();
    void openedFromElsewhereWhileLeftOnScreenItIsANewOpening_data();
    void openedFromElsewhereWhileLeftOnScreenItIsANewOpening();
    void cornersAreSquareWithoutACompositor_data();
    void cornersAreSquareWithoutACompositor();
    void selectedRowKeepsRoomUnderItsText_data();
    void selectedRowKeepsRoomUnderItsText();

private:
    [[nodiscard]] QQuickWindow *mainWindow() const;
    [[nodiscard]] QQuickWindow *picker() const;
    [[nodiscard]] QQuickItem *find(const QString &name) const;
    void openWithShortcut();
    void openByCommand();
    // Opens it as a desktop does that keeps the focus where it was (focus stealing prevention, or the focus
    // still on its way): on screen, unfocused.
    void openWithoutTheFocus();
    void typeText(const QString &text);
    // Types the query and waits until the list shows its results.
    void search(const QString &text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The first rows of the list each hold their text inside their highlight, apart from the next row.
    void checkRowsFit(QQuickItem *list, int rows);
    [[nodiscard]] QString contentOf(const QString &title) const;
    [[nodiscard]] int resultCount() const;
    [[nodiscard]] QString toast() const;
    [[nodiscard]] QList<Event> copies() const;
    // A property of the first copy reported.
    [[nodiscard]] AnalyticsValue firstCopy(const QString &key) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    storetest::TestFolders m_folders;
    storetest::TestClipboard m_clipboard;
    FakeGlobalShortcut m_shortcut;
    FakeWindowPaster m_paster;
    bool m_composited = true; // what the desktop says at the picker's opening
    std::unique_ptr<AppRoot> m_root;
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
};

void TestPickerWindow::initTestCase()
{
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded, so it is
    // set here and not in init().
    QQuickStyle::setStyle(QStringLiteral("Material"));
    Platform::instance().registerSystemFacilities();
    LogService::instance().init();
    // Each test closes its windows when AppRoot is destroyed. With the default setting, closing
    // the last one could ask the application to quit while later tests still need its event loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void TestPickerWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + QStringLiteral("/data");
    m_folders.documentsFolder = m_dir->path() + QStringLiteral("/Documents");
    m_clipboard = {};
    m_shortcut.focus = FakeGlobalShortcut::otherProgram;
    m_shortcut.closed = 0;
    m_shortcut.focusRestored = 0;
    m_analytics = RecordingAnalyticsClient::install();
    m_paster = {};
    m_paster.desktop = &m_shortcut;
    m_composited = true;
    m_root = std::make_unique<AppRoot>(AppRoot::Options {.clipboard = &m_clipboard,
                                                         .folders = &m_folders,
                                                         .shortcut = &m_shortcut,
                                                         .paster = &m_paster,
                                                         .composited = [this] { return m_composited; }});
    // Off, as for a new user: the choice is saved in the settings.
    m_root->pickerPaste().setEnabled(false);
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    QTRY_VERIFY(m_root->store().isLoaded());
    m_root->store().addPrompt(makePrompt(QStringLiteral("tr"), QStringLiteral("Translate"), {QStringLiteral("language")}, false, translateContent));
    m_root->store().addPrompt(makePrompt(QStringLiteral("rv"), QStringLiteral("Code review"), {QStringLiteral("code")}, false,
                                         QStringLiteral("Review this code: look for bugs")));
    for (int i = 1; i <= 12; ++i)
        m_root->store().addPrompt(makePrompt(QStringLiteral("n%1").arg(i), QStringLiteral("Meeting note %1").arg(i), {}, false,
                                             QStringLiteral("Notes of meeting %1").arg(i)));
    m_analytics->clear();
}

void TestPickerWindow::cleanup()
{
    // The application must be gone before the next init() replaces m_dir, because that assignment
    // deletes the folder its data lives in.
    m_root.reset();
}

QQuickWindow *TestPickerWindow::mainWindow() const
{
    // value(0) gives null when no root object was loaded, and the cast then gives null as well.
    return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().value(0));
}

QQuickWindow *TestPickerWindow::picker() const
{
    // The picker is found as a child object of the main window, whether or not it is shown, so
    // tests can ask for its visibility before it has been opened.
    return mainWindow()->findChild<QQuickWindow *>(QStringLiteral("pickerWindow"));
}

QQuickItem *TestPickerWindow::find(const QString &name) const
{
    // The picker is searched first, so its item wins if both windows have a visible one of that
    // name. Both windows must exist.
    for (QQuickWindow *window : {picker(), mainWindow()}) {
        if (QQuickItem *item = windowtree::findVisible(window->contentItem(), name))
            return item;
    }
    return nullptr;
}

void TestPickerWindow::openWithShortcut()
{
    m_shortcut.press();
    QTRY_VERIFY(picker()->isVisible());
    // Waits for the focus and not just for the window, because simulated keys go to whichever item
    // has the focus. The item is looked up twice: the first call guards the second against null
    // while the field is not yet visible.
    QTRY_VERIFY(find(QStringLiteral("pickerSearch")) && find(QStringLiteral("pickerSearch"))->hasActiveFocus());
}

void TestPickerWindow::openByCommand()
{
    m_root->openPickerFor([](const QString &) {});
    QTRY_VERIFY(picker()->isVisible());
    QTRY_VERIFY(find(QStringLiteral("pickerSearch")) && find(QStringLiteral("pickerSearch"))->hasActiveFocus());
}

void TestPickerWindow::openWithoutTheFocus()
{
    mainWindow()->requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), mainWindow());
    // The offscreen desktop gives the focus to every window it shows but a tooltip.
    const Qt::WindowFlags flags = picker()->flags();
    picker()->setFlags((flags & ~Qt::WindowType_Mask) | Qt::ToolTip | Qt::WindowDoesNotAcceptFocus);
    m_shortcut.press();
    QTRY_VERIFY(picker()->isVisible());
    QCoreApplication::processEvents(); // no focus is on its way: the desktop keeps it where it is
    QCOMPARE(QGuiApplication::focusWindow(), mainWindow());
    picker()->setFlags(flags);
}

void TestPickerWindow::typeText(const QString &text)
{
    // The keys go to the picker window and so to its focused item, which may be the search field
    // or a variable's field. Only Latin-1 characters can be typed this way, since toLatin1() gives
    // 0 for others.
    for (const QChar c : text)
        QTest::keyClick(picker(), c.toLatin1());
}

void TestPickerWindow::search(const QString &text)
{
    typeText(text);
    // Without this wait a test could read the count or the title of the list for an earlier query,
    // for example the one for "revie" while "review" is still being searched.
    QTRY_VERIFY(!m_root->picker().isPending());
}

void TestPickerWindow::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(picker(), key, modifiers);
}

QString TestPickerWindow::contentOf(const QString &title) const
{
    // Returns the first prompt with that title, which is enough because the titles made in init()
    // differ. An unknown title gives an empty string.
    for (const Prompt &prompt : m_root->store().prompts()) {
        if (prompt.title() == title)
            return prompt.content();
    }
    return {};
}

int TestPickerWindow::resultCount() const
{
    // Counts the rows of the model and not the items drawn, as a list view creates items only for
    // rows in or near its visible part.
    return m_root->picker().results()->rowCount();
}

QString TestPickerWindow::toast() const
{
    auto *window = mainWindow()->findChild<QQuickWindow *>(QStringLiteral("pickerToast"));
    // A missing or hidden toast window, or one without the text item, gives an empty string, so an
    // empty result stands for no message on screen.
    if (!window || !window->isVisible())
        return {};
    QList<QQuickItem *> found;
    windowtree::collectItems(window->contentItem(), QStringLiteral("pickerToastText"), found);
    return found.isEmpty() ? QString() : found.constFirst()->property("text").toString();
}

QList<Event> TestPickerWindow::copies() const
{
    QList<Event> found;
    for (const Event &event : m_analytics->events()) {
        if (event.name == QStringLiteral("quick_picker_prompt_copied"))
            found << event;
    }
    return found;
}

AnalyticsValue TestPickerWindow::firstCopy(const QString &key) const
{
    const QList<Event> found = copies();
    // Guards both the empty list and an event without properties, which must not be dereferenced.
    // In these cases a default value is returned.
    if (found.isEmpty() || !found.constFirst().properties)
        return {};
    return found.constFirst().properties->value(key);
}

void TestPickerWindow::shortcutOpensTypeFiltersEnterCopies()
{
    QVERIFY(!picker()->isVisible());
    openWithShortcut();
    QCOMPARE(m_analytics->events().value(0),
             Event::event(QStringLiteral("quick_picker_opened"), {{QStringLiteral("source"), QStringLiteral("global_shortcut")}}));
    // An empty query lists the library, most used first.
    QTRY_COMPARE(resultCount(), 14);
    QCOMPARE(find(QStringLiteral("pickerCount"))->property("text").toString(), QStringLiteral("14 matches"));

    search(QStringLiteral("review"));
    QCOMPARE(m_root->picker().currentTitle(), QStringLiteral("Code review"));
    QCOMPARE(find(QStringLiteral("pickerCount"))->property("text").toString(), QStringLiteral("1 match"));
    key(Qt::Key_Return);

    QTRY_COMPARE(m_clipboard.texts, QStringList {QStringLiteral("Review this code: look for bugs")});
    QTRY_VERIFY(!picker()->isVisible());
    QCOMPARE(toast(), QStringLiteral("Copied to clipboard"));
    QCOMPARE(m_shortcut.focusRestored, 1);
    QCOMPARE(m_root->usage().entries().value(QStringLiteral("rv")).count, 1);
    QCOMPARE(copies(), (QList<Event> {Event::event(QStringLiteral("quick_picker_prompt_copied"),
                                                   {{QStringLiteral("prompt_id"), QStringLiteral("rv")},
                                                    {QStringLiteral("rank"), 1},
                                                    {QStringLiteral("query_length"), 6},
                                                    {QStringLiteral("variables_filled"), false},
                                                    {QStringLiteral("pasted"), false}})}));
    // The query text itself is never sent.
    for (const Event &event : m_analytics->events())
        QVERIFY(!event.toDebugString().contains(QStringLiteral("review")));

    // Opened again, it starts afresh, and the prompt used last now leads the list.
    openWithShortcut();
    QCOMPARE(find(QStringLiteral("pickerSearch"))->property("text").toString(), QString());
    QTRY_COMPARE(m_root->picker().currentTitle(), QStringLiteral("Code review"));
}

void TestPickerWindow::enterRightAfterTypingWaitsForTheResults()
{
    openWithShortcut();
    QTRY_COMPARE(resultCount(), 14);
    // Typed and confirmed faster than the search answers: the prompt typed for is copied, not the one that
    // happened to lead the list of an earlier query.
    typeText(QStringLiteral("review"));
    // Return is sent without waiting for the search. Using search() instead of typeText() above
    // would wait for the results and take away the very situation under test.
    key(Qt::Key_Return);
    QTRY_COMPARE(m_clipboard.texts, QStringList {QStringLiteral("Review this code: look for bugs")});
    QCOMPARE(firstCopy(QStringLiteral("rank")), AnalyticsValue(1));
}

void TestPickerWindow::enterRightAfterTheFirstOpeningCopiesTheFirstResult()
{
    // The first search waits for the picker's first frame: until its results are in, the picker is pending, so
    // a Ctrl+Enter at once (as the window hands it over, before any event is handled) waits for them instead of
    // finding nothing to copy.
    m_shortcut.press();
    // This must be checked straight after press(). openWithShortcut() cannot be used here, because
    // its waits run the event loop and the first results might arrive meanwhile.
    QVERIFY(m_root->picker().isPending());
    // Calls the controller directly, since a simulated key would need the window to handle events
    // first. The second argument stands for Ctrl held down, which copies the content unchanged.
    m_root->picker().choose(m_root->picker().currentIndex(), true);
    QTRY_COMPARE(m_clipboard.texts.size(), 1);
    QVERIFY(resultCount() > 0);
    // Which prompt leads the list is not fixed here, so its title is read from the results. As the
    // content is copied unchanged, the comparison also holds if the first prompt has placeholders.
    const QString first = m_root->picker().results()->hits().constFirst().title;
    QCOMPARE(m_clipboard.texts.constFirst(), contentOf(first));
    QCOMPARE(firstCopy(QStringLiteral("rank")), AnalyticsValue(1));
}

void TestPickerWindow::keysMoveTheSelection_data()
{
    QTest::addColumn<QList<QKeyCombination>>("keys");
    // The expected row is text because the page size depends on the height of the list and is
    // known only once the window is laid out.
    QTest::addColumn<QString>("expected"); // "last", "page" (one page down) or a row number

    const QKeyCombination down(Qt::Key_Down), up(Qt::Key_Up), home(Qt::Key_Home), end(Qt::Key_End), pageDown(Qt::Key_PageDown),
        pageUp(Qt::Key_PageUp);
    QTest::newRow("down twice") << QList {down, down} << QStringLiteral("2");
    QTest::newRow("down and up") << QList {down, up} << QStringLiteral("0");
    QTest::newRow("up stops at the top") << QList {up, up} << QStringLiteral("0");
    QTest::newRow("end") << QList {end} << QStringLiteral("last");
    QTest::newRow("down stops at the end") << QList {end, down} << QStringLiteral("last");
    QTest::newRow("end, then home") << QList {end, home} << QStringLiteral("0");
    QTest::newRow("page down") << QList {pageDown} << QStringLiteral("page");
    QTest::newRow("page down, page up") << QList {pageDown, pageUp} << QStringLiteral("0");
}

void TestPickerWindow::keysMoveTheSelection()
{
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QString, expected);

    openWithShortcut();
    search(QStringLiteral("meeting"));
    QCOMPARE(resultCount(), 12);
    QCOMPARE(m_root->picker().currentIndex(), 0);
    for (const QKeyCombination &each : keys)
        key(each.key(), each.keyboardModifiers());

    // The page size comes from the list itself. It must be above 1, or page down would look like a
    // single step down, and below 12, so that it is a valid row among 0 to 11.
    const int page = find(QStringLiteral("pickerResults"))->property("rowsPerPage").toInt();
    QVERIFY(page > 1 && page < 12);
    // Turns the expected text into a row: "last" becomes 11, the final one of twelve, "page"
    // becomes the page size, and "2" becomes 2.
    const int row = expected == QStringLiteral("last") ? 11 : expected == QStringLiteral("page") ? page : expected.toInt();
    QCOMPARE(m_root->picker().currentIndex(), row);
    // The keys moved the selection, not the cursor: the query is as typed, and the list shows the selected row.
    QCOMPARE(find(QStringLiteral("pickerSearch"))->property("text").toString(), QStringLiteral("meeting"));
    // The controller's index was checked above. This one belongs to the view, which has to follow
    // it, and is given time to do so.
    QTRY_COMPARE(find(QStringLiteral("pickerResults"))->property("currentIndex").toInt(), row);
    auto *list = find(QStringLiteral("pickerResults"));
    QQuickItem *current = list->property("currentItem").value<QQuickItem *>();
    QVERIFY(current);
    // Maps the top and bottom of the row into the list's coordinates and waits until both lie
    // inside, as scrolling may take a moment. One pixel of tolerance allows for rounding: a top
    // edge at -0.5 passes, one at -2 does not.
    QTRY_VERIFY(current->mapToItem(list, QPointF(0, 0)).y() >= -1
                && current->mapToItem(list, QPointF(0, current->height())).y() <= list->height() + 1);

    // Enter copies the selected row's prompt.
    const QString title = m_root->picker().currentTitle();
    // Key_Enter is the key on the numeric pad, while the other tests press Key_Return, so both are
    // covered. The title was read beforehand, as copying ends the picker's session.
    key(Qt::Key_Enter);
    QTRY_COMPARE(m_clipboard.texts, QStringList {contentOf(title)});
    // Rows count from 0 and ranks from 1, so the last row, 11, is reported as rank 12.
    QCOMPARE(firstCopy(QStringLiteral("rank")), AnalyticsValue(row + 1));
}

void TestPickerWindow::placeholdersAreFilledInThePicker()
{
    openWithShortcut();
    search(QStringLiteral("translate"));
    QCOMPARE(m_root->picker().currentTitle(), QStringLiteral("Translate"));
    key(Qt::Key_Return);

    // One field per variable, in order of first appearance; the first has the focus.
    QTRY_VERIFY(find(QStringLiteral("pickerField:text")) && find(QStringLiteral("pickerField:text"))->hasActiveFocus());
    QVERIFY(find(QStringLiteral("pickerField:lang")));
    // The search field is no longer visible while the variables are filled in, and Return on a
    // prompt with placeholders has copied nothing so far.
    QVERIFY(!find(QStringLiteral("pickerSearch")));
    QVERIFY(m_clipboard.texts.isEmpty());
    typeText(QStringLiteral("hello"));
    key(Qt::Key_Tab);
    // The focus must have moved before typing goes on, or the next value would end up in the field
    // for {text}.
    QTRY_VERIFY(find(QStringLiteral("pickerField:lang"))->hasActiveFocus());
    // A value is taken literally, as the fill dialog takes it.
    typeText(QStringLiteral("$1 \\n"));
    key(Qt::Key_Return);

    // "hello" replaces both places of {text}. In the source "\\n" is a backslash followed by the
    // letter n, and these two characters must arrive as they are, not as a line break.
    QTRY_COMPARE(m_clipboard.texts, QStringList {QStringLiteral("Translate hello into $1 \\n, keep hello short")});
    QTRY_VERIFY(!picker()->isVisible());
    QCOMPARE(toast(), QStringLiteral("Variables replaced and copied"));
    QCOMPARE(firstCopy(QStringLiteral("variables_filled")), AnalyticsValue(true));
    // Counts the 9 characters of "translate"; the values typed into the fields afterwards do not
    // change it.
    QCOMPARE(firstCopy(QStringLiteral("query_length")), AnalyticsValue(9));
    QCOMPARE(m_root->usage().entries().value(QStringLiteral("tr")).count, 1);

    // The next time the fields are empty again, and the list shows first.
    openWithShortcut();
    search(QStringLiteral("translate"));
    QCOMPARE(m_root->picker().currentTitle(), QStringLiteral("Translate"));
    key(Qt::Key_Return);
    QTRY_VERIFY(find(QStringLiteral("pickerField:text")));
    QCOMPARE(find(QStringLiteral("pickerField:text"))->property("text").toString(), QString());
}

void TestPickerWindow::emptyFieldIsReportedAndNothingCopied()
{
    openWithShortcut();
    search(QStringLiteral("translate"));
    QCOMPARE(m_root->picker().currentTitle(), QStringLiteral("Translate"));
    key(Qt::Key_Return);
    QTRY_VERIFY(find(QStringLiteral("pickerField:text")));
    // Fills only the first field, so Return is pressed while {lang} is still empty.
    typeText(QStringLiteral("hi"));
    key(Qt::Key_Return);

    QTRY_VERIFY(find(QStringLiteral("pickerFieldError:lang")));
    QCOMPARE(find(QStringLiteral("pickerFieldError:lang"))->property("text").toString(), QStringLiteral("Fill variableslang"));
    // Only the empty field shows an error. The focus then moves to it, so the user can go on
    // typing there.
    QVERIFY(!find(QStringLiteral("pickerFieldError:text")));
    QTRY_VERIFY(find(QStringLiteral("pickerField:lang"))->hasActiveFocus());
    QVERIFY(m_clipboard.texts.isEmpty());
    QVERIFY(picker()->isVisible());
    // No copy may be reported for an attempt that stopped at an empty field.
    QVERIFY(copies().isEmpty());
}

void TestPickerWindow::ctrlEnterCopiesTheContentUnchanged()
{
    openWithShortcut();
    search(QStringLiteral("translate"));
    QCOMPARE(m_root->picker().currentTitle(), QStringLiteral("Translate"));
    key(Qt::Key_Return, Qt::ControlModifier);

    QTRY_COMPARE(m_clipboard.texts, QStringList {translateContent});
    // Ctrl+Enter skips the step with the fields, so the placeholders stay in the copied text with
    // their braces.
    QVERIFY(!find(QStringLiteral("pickerField:text")));
    QTRY_VERIFY(!picker()->isVisible());
    QCOMPARE(toast(), QStringLiteral("Copied to clipboard"));
    QCOMPARE(firstCopy(QStringLiteral("variables_filled")), AnalyticsValue(false));
}

void TestPickerWindow::escapeGoesBackAStep()
{
    openWithShortcut();
    search(QStringLiteral("translate"));
    QCOMPARE(m_root->picker().currentTitle(), QStringLiteral("Translate"));
    key(Qt::Key_Return);
    QTRY_VERIFY(find(QStringLiteral("pickerField:text")));
    typeText(QStringLiteral("abc"));

    // Fields → list: the query and the selection are as they were.
    key(Qt::Key_Escape);
    // The second Escape below goes to the focused item, so the search field must have the focus
    // back before it is sent.
    QTRY_VERIFY(find(QStringLiteral("pickerSearch")) && find(QStringLiteral("pickerSearch"))->hasActiveFocus());
    QVERIFY(!find(QStringLiteral("pickerField:text")));
    QCOMPARE(find(QStringLiteral("pickerSearch"))->property("text").toString(), QStringLiteral("translate"));
    QCOMPARE(m_root->picker().currentTitle(), QStringLiteral("Translate"));
    QVERIFY(picker()->isVisible());

    // List → hidden, the focus given back, nothing copied or recorded.
    key(Qt::Key_Escape);
    QTRY_VERIFY(!picker()->isVisible());
    // The focus is handed back once on leaving without a copy too, just as after a successful one.
    QCOMPARE(m_shortcut.focusRestored, 1);
    QVERIFY(m_clipboard.texts.isEmpty());
    QVERIFY(m_root->usage().entries().isEmpty());
    QVERIFY(copies().isEmpty());
    QVERIFY(toast().isEmpty());
}

void TestPickerWindow::opensFromTheWindowWithCtrlK()
{
    // A key shortcut of a window is matched only while that window is active, so the test waits
    // for the activation before it sends Ctrl+K.
    mainWindow()->requestActivate();
    QTRY_VERIFY(mainWindow()->isActive());
    QTest::keyClick(mainWindow(), Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(picker()->isVisible());
    // Comparing the whole list also proves that opening reports exactly one event, here with the
    // keyboard as its source.
    QCOMPARE(m_analytics->events(),
             QList<Event> {Event::event(QStringLiteral("quick_picker_opened"), {{QStringLiteral("source"), QStringLiteral("keyboard")}})});
    // Centred on the screen.
    const QRect screen = picker()->screen()->availableGeometry();
    // Centres are whole pixels, so one pixel of difference is allowed. On a screen 1000 wide the
    // centre is 499; a picker 601 wide placed at 200 reaches to 800 and has its centre at 500.
    QVERIFY(qAbs(picker()->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(picker()->geometry().center().y() - screen.center().y()) <= 1);
}

void TestPickerWindow::losingTheFocusToAnyWindowHidesIt_data()
{
    QTest::addColumn<bool>("fields"); // in the placeholders' fields rather than the list
    QTest::addColumn<bool>("ownWindow"); // the focus goes to a window of the picker's own

    for (const bool fields : { false, true }) {
        const char *step = fields ? "the placeholders' fields" : "the list";
        QTest::addRow("from %s to the library window", step) << fields << false;
        QTest::addRow("from %s to a window of its own", step) << fields << true;
    }
}

void TestPickerWindow::losingTheFocusToAnyWindowHidesIt()
{
    QFETCH(bool, fields);
    QFETCH(bool, ownWindow);
    m_paster.windowClass = QStringLiteral("Gedit");
    m_root->pickerPaste().setEnabled(true);
    openWithShortcut();
    search(fields ? QStringLiteral("translate") : QStringLiteral("meeting"));
    if (fields) {
        // Going on to the variable step keeps it on screen with the focus.
        key(Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("pickerField:text")) && find(QStringLiteral("pickerField:text"))->hasActiveFocus());
        QCOMPARE(QGuiApplication::focusWindow(), picker());
        typeText(QStringLiteral("hi"));
    }

    if (ownWindow) {
        QWindow own;
        own.setTransientParent(picker());
        own.resize(80, 40);
        own.show();
        own.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &own);
        QVERIFY(picker()->isVisible());
        own.hide();
        picker()->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), picker());
        QVERIFY(picker()->isVisible());
        return;
    }

    // A click into the library window: the picker goes, and what is typed next reaches the library.
    mainWindow()->requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), mainWindow());
    QTRY_VERIFY(!picker()->isVisible());
    QVERIFY(!m_root->picker().isShown());
    QVERIFY(m_clipboard.texts.isEmpty());
    QVERIFY(copies().isEmpty());
    QVERIFY(m_paster.pressed.isEmpty());
    // The focus stays where the person put it.
    QCOMPARE(m_shortcut.focusRestored, 0);

    // Opened again from there, it starts afresh: the list with an empty query, and a copy pastes nowhere.
    m_shortcut.focus = GlobalShortcut::FocusedWindow { quintptr(mainWindow()->winId()), true };
    QTest::keyClick(mainWindow(), Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(find(QStringLiteral("pickerSearch")) && find(QStringLiteral("pickerSearch"))->hasActiveFocus());
    QCOMPARE(find(QStringLiteral("pickerSearch"))->property("text").toString(), QString());
    QVERIFY(!find(QStringLiteral("pickerField:text")));
    search(QStringLiteral("review"));
    key(Qt::Key_Return);
    QTRY_COMPARE(copies().size(), 1);
    QCOMPARE(firstCopy(QStringLiteral("pasted")), AnalyticsValue(false));
    QVERIFY(m_paster.pressed.isEmpty());
}

void TestPickerWindow::mouseCopiesTheClickedPrompt()
{
    openWithShortcut();
    search(QStringLiteral("meeting"));
    QCOMPARE(resultCount(), 12);
    // The items are named by row from 0, so this is the third result. Its item may be created a
    // little after the model has its rows, hence the wait.
    QTRY_VERIFY(find(QStringLiteral("pickerResult:2")));
    QQuickItem *row = find(QStringLiteral("pickerResult:2"));
    const QString title = m_root->picker().results()->data(m_root->picker().results()->index(2), PickerResultsModel::TitleRole).toString();
    // The click needs a position inside the window, so the middle of the row is mapped to the
    // scene. Row 0 is still selected at this point, so the copy must come from the clicked row and
    // not from the selection.
    QTest::mouseClick(picker(), Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    QTRY_COMPARE(m_clipboard.texts, QStringList {contentOf(title)});
    QCOMPARE(firstCopy(QStringLiteral("rank")), AnalyticsValue(3));
}

void TestPickerWindow::failedCopyKeepsThePickerOpen()
{
    // Makes the test clipboard refuse the copy; init() takes the setting away again for the next
    // test.
    m_clipboard.failure = QStringLiteral("no clipboard");
    openWithShortcut();
    search(QStringLiteral("review"));
    QCOMPARE(m_root->picker().currentTitle(), QStringLiteral("Code review"));
    key(Qt::Key_Return);
    QTRY_COMPARE(toast(), QStringLiteral("Could not copy to the clipboard"));
    QVERIFY(picker()->isVisible());
    // A failed copy counts neither as a use of the prompt nor as a copied event, and the focus
    // stays with the picker because it is still open.
    QVERIFY(m_root->usage().entries().isEmpty());
    QVERIFY(copies().isEmpty());
    QCOMPARE(m_shortcut.focusRestored, 0);
}

void TestPickerWindow::theListedOfTwoRecordsWithOneIdIsCopied()
{
    // An import may bring two records with one id; choosing the second copies the second.
    m_root->store().addPrompt(makePrompt(QStringLiteral("twin"), QStringLiteral("Twin one"), {}, false, QStringLiteral("first body")));
    m_root->store().addPrompt(makePrompt(QStringLiteral("twin"), QStringLiteral("Twin two"), {}, false, QStringLiteral("second body")));
    openWithShortcut();
    search(QStringLiteral("twin"));
    QCOMPARE(resultCount(), 2);
    const PickerResultsModel *results = m_root->picker().results();
    const int second = results->data(results->index(0), PickerResultsModel::TitleRole).toString() == QStringLiteral("Twin two") ? 0 : 1;
    QCOMPARE(results->data(results->index(second), PickerResultsModel::TitleRole).toString(), QStringLiteral("Twin two"));
    m_root->picker().choose(second, false);
    QTRY_COMPARE(m_clipboard.texts, QStringList{QStringLiteral("second body")});
}

void TestPickerWindow::screenReadersHearCountAndSelection()
{
    openWithShortcut();
    search(QStringLiteral("meeting"));
    QCOMPARE(resultCount(), 12);
    // Moves from row 0 to row 1, so the description and the selected row checked below must have
    // followed the move.
    key(Qt::Key_Down);
    QAccessibleInterface *search = QAccessible::queryAccessibleInterface(find(QStringLiteral("pickerSearch")));
    // The query gives null for an item without an accessible interface, so each pointer is checked
    // before it is used.
    QVERIFY(search);
    QCOMPARE(search->text(QAccessible::Name), QStringLiteral("Search prompts…"));
    // The description joins the count and the selected title. It is waited for because it may be
    // updated after the key was handled.
    QTRY_COMPARE(search->text(QAccessible::Description), QStringLiteral("12 matches. ") + m_root->picker().currentTitle());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(find(QStringLiteral("pickerResults")));
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Results"));
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(find(QStringLiteral("pickerResult:1")));
    QVERIFY(row);
    QCOMPARE(row->text(QAccessible::Name), m_root->picker().currentTitle());
    QVERIFY(row->state().selected);
}

// A row with a Chinese title, tags and snippet is taller than a Latin one; every row holds its whole text inside
// its highlight, with a gap to the next row's title.
void TestPickerWindow::rowsFitTheirTextInBothScripts()
{
    m_root->store().addPrompt(makePrompt(QStringLiteral("zh"), QStringLiteral("旅行计划"), {QStringLiteral("旅行"), QStringLiteral("出行")}, false,
                                         QStringLiteral("帮我制定一份去成都的三天旅行计划，包含交通、住宿和美食推荐。")));
    m_root->store().addPrompt(makePrompt(QStringLiteral("zh2"), QStringLiteral("出行清单"), {QStringLiteral("出行")}, false,
                                         QStringLiteral("列出出行前要准备的物品：证件、衣物、药品。")));
    openWithShortcut();
    auto *list = find(QStringLiteral("pickerResults"));
    // The pinyin of 行 lists the two Chinese prompts, then the Latin ones follow with nothing typed.
    search(QStringLiteral("xing"));
    QTRY_COMPARE(resultCount(), 2);
    checkRowsFit(list, 2);
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Backspace);
    QTRY_VERIFY(resultCount() > 4);
    checkRowsFit(list, 4);
}

void TestPickerWindow::checkRowsFit(QQuickItem *list, int rows)
{
    QTRY_VERIFY(find(QStringLiteral("pickerResult:%1").arg(rows - 1)));
    for (int i = 0; i < rows; ++i) {
        QQuickItem *row = find(QStringLiteral("pickerResult:%1").arg(i));
        QVERIFY(row);
        auto *content = row->property("contentItem").value<QQuickItem *>();
        auto *highlight = row->property("background").value<QQuickItem *>();
        QVERIFY(content && highlight);
        const QRectF text = content->mapRectToItem(list, content->childrenRect());
        const QRectF shape = highlight->mapRectToItem(list, QRectF(0, 0, highlight->width(), highlight->height()));
        QVERIFY2(text.top() >= shape.top() && text.bottom() <= shape.bottom(), qPrintable(QStringLiteral("row %1").arg(i)));
        if (QQuickItem *next = find(QStringLiteral("pickerResult:%1").arg(i + 1)))
            QVERIFY2(next->mapToItem(list, QPointF(0, 0)).y() > shape.bottom(), qPrintable(QStringLiteral("row %1").arg(i)));
    }
}

// The picker's fields name a brace text that is not a placeholder, as the editor does; it is copied as it is.
void TestPickerWindow::variableStepHintsAtBracesThatAreNoPlaceholder()
{
    m_root->store().addPrompt(makePrompt(QStringLiteral("trip"), QStringLiteral("Trip"), {}, false, QStringLiteral("去{城市}旅行，预算{budget}")));
    openWithShortcut();
    search(QStringLiteral("trip"));
    key(Qt::Key_Return);
    QTRY_VERIFY(find(QStringLiteral("pickerField:budget")));
    QCOMPARE(find(QStringLiteral("pickerPlaceholderHint"))->property("text").toString(),
             QStringLiteral("{城市} is not a variable: a name uses only ASCII letters, digits, _ and -, without spaces."));
    typeText(QStringLiteral("100"));
    key(Qt::Key_Return);
    QTRY_COMPARE(m_clipboard.texts, QStringList {QStringLiteral("去{城市}旅行，预算100")});
}


void TestPickerWindow::chosenPromptIsPastedIntoThePreviousWindow_data()
{
    QTest::addColumn<std::optional<QString>>("windowClass");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QList<PasteKeys>>("keys");
    QTest::addColumn<bool>("primarySelection");

    QTest::newRow("an editor: Ctrl+V") << std::optional<QString>(QStringLiteral("Gedit")) << true << QList<PasteKeys> {PasteKeys::CtrlV}
                                       << false;
    QTest::newRow("a terminal: Ctrl+Shift+V") << std::optional<QString>(QStringLiteral("Gnome-terminal")) << true
                                              << QList<PasteKeys> {PasteKeys::CtrlShiftV} << false;
    QTest::newRow("xterm: Shift+Insert, from the primary selection")
        << std::optional<QString>(QStringLiteral("xterm")) << true << QList<PasteKeys> {PasteKeys::ShiftInsert} << true;
    // Opened from the library window, or with no window focused before: nothing to paste into, so a copy.
    QTest::newRow("no other window") << std::optional<QString>() << false << QList<PasteKeys> {} << false;
}

void TestPickerWindow::chosenPromptIsPastedIntoThePreviousWindow()
{
    QFETCH(std::optional<QString>, windowClass);
    QFETCH(bool, pasted);
    QFETCH(QList<PasteKeys>, keys);
    QFETCH(bool, primarySelection);
    m_paster.windowClass = windowClass;
    m_clipboard.current = QStringLiteral("copied earlier");
    m_clipboard.selection = QStringLiteral("selected earlier");
    m_root->pickerPaste().setEnabled(true);

    openWithShortcut();
    search(QStringLiteral("review"));
    key(Qt::Key_Return);
    const QString prompt = QStringLiteral("Review this code: look for bugs");
    QTRY_COMPARE(copies().size(), 1);
    QVERIFY(!picker()->isVisible());
    QCOMPARE(m_shortcut.focusRestored, 1);
    QCOMPARE(m_paster.pressed, keys);
    QCOMPARE(firstCopy(QStringLiteral("pasted")), AnalyticsValue(pasted));
    // The properties the copy had before come first, the paste's last.
    QCOMPARE(copies().constFirst().properties->keys().constLast(), QStringLiteral("pasted"));
    QCOMPARE(m_clipboard.texts, QStringList {prompt});
    if (!pasted) {
        // A plain copy: the prompt stays on the clipboard, and the confirmation says so.
        QCOMPARE(toast(), QStringLiteral("Copied to clipboard"));
        QVERIFY(!m_paster.watching());
        QCOMPARE(m_clipboard.current, prompt);
        return;
    }
    QVERIFY(toast().isEmpty());
    QCOMPARE(m_clipboard.current, prompt);
    QCOMPARE(m_clipboard.selection, primarySelection ? prompt : QStringLiteral("selected earlier"));
    // Once the window has taken the prompt, the clipboard has what it held before.
    QVERIFY(m_paster.tell(PasteWatch::Outcome::Taken));
    QCOMPARE(m_clipboard.current, QStringLiteral("copied earlier"));
    QCOMPARE(m_clipboard.selection, QStringLiteral("selected earlier"));
}

void TestPickerWindow::aSecondPasteBeforeThePutBackKeepsTheFirstEarlierContent()
{
    m_paster.windowClass = QStringLiteral("Gedit");
    m_clipboard.current = QStringLiteral("copied earlier");
    m_root->pickerPaste().setEnabled(true);
    QSignalSpy putBack(&m_root->pickerPaste(), &PickerPaste::putBack);
    for (const QString &query : {QStringLiteral("review"), QStringLiteral("translate")}) {
        openWithShortcut();
        search(query);
        key(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!picker()->isVisible());
    }
    QTRY_COMPARE(m_paster.pressed.size(), 2);
    // Not the first prompt, which was on the clipboard only for its paste.
    QVERIFY(m_paster.tell(PasteWatch::Outcome::Taken));
    QCOMPARE(m_clipboard.current, QStringLiteral("copied earlier"));
    QCOMPARE(putBack.size(), 1);

    // Something copied meanwhile by another program stays.
    openWithShortcut();
    search(QStringLiteral("review"));
    key(Qt::Key_Return);
    QTRY_COMPARE(m_paster.pressed.size(), 3);
    m_clipboard.current = QStringLiteral("copied by another program");
    QVERIFY(m_paster.tell(PasteWatch::Outcome::Taken));
    QCOMPARE(putBack.size(), 2);
    QCOMPARE(m_clipboard.current, QStringLiteral("copied by another program"));
}

void TestPickerWindow::anOpeningFromOurWindowNeitherPastesNorMovesTheFocus_data()
{
    QTest::addColumn<QString>("firstOpening");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<bool>("paste");

    // An opening over another program ends without a choice; the next one comes from our library window.
    for (const QString &first : { QStringLiteral("shortcut"), QStringLiteral("command") }) {
        for (const QString &ending : { QStringLiteral("click elsewhere"), QStringLiteral("Escape") }) {
            for (const QString &opening : { QStringLiteral("Ctrl+K"), QStringLiteral("shortcut") }) {
                for (const bool paste : { true, false }) {
                    QTest::addRow("%s over another program, %s, then %s in the library, paste %s", qPrintable(first), qPrintable(ending),
                        qPrintable(opening), paste ? "on" : "off")
                        << first << ending << opening << paste;
                }
            }
        }
    }
}

void TestPickerWindow::anOpeningFromOurWindowNeitherPastesNorMovesTheFocus()
{
    QFETCH(QString, firstOpening);
    QFETCH(QString, ending);
    QFETCH(QString, opening);
    QFETCH(bool, paste);
    m_paster.windowClass = QStringLiteral("Gedit");
    m_root->pickerPaste().setEnabled(paste);

    if (firstOpening == QStringLiteral("shortcut"))
        openWithShortcut();
    else
        openByCommand();
    if (ending == QStringLiteral("Escape")) {
        key(Qt::Key_Escape);
    } else {
        // What the picker's window does as another program takes the focus.
        m_root->picker().dismiss();
    }
    QTRY_VERIFY(!picker()->isVisible());

    // The person is in the library window now.
    mainWindow()->requestActivate();
    QTRY_VERIFY(mainWindow()->isActive());
    const GlobalShortcut::FocusedWindow library { quintptr(mainWindow()->winId()), true };
    m_shortcut.focus = library;
    if (opening == QStringLiteral("Ctrl+K"))
        QTest::keyClick(mainWindow(), Qt::Key_K, Qt::ControlModifier);
    else
        m_shortcut.press();
    QTRY_VERIFY(picker()->isVisible());
    search(QStringLiteral("review"));
    key(Qt::Key_Return);

    // A copy, whose confirmation says so; the window the first opening was over gets neither keys nor the focus.
    QTRY_COMPARE(copies().size(), 1);
    QTRY_VERIFY(!picker()->isVisible());
    QCOMPARE(toast(), QStringLiteral("Copied to clipboard"));
    QCOMPARE(firstCopy(QStringLiteral("pasted")), AnalyticsValue(false));
    QVERIFY(m_paster.pressed.isEmpty());
    QCOMPARE(m_shortcut.focus.id, library.id);
    QCOMPARE(m_clipboard.current, QStringLiteral("Review this code: look for bugs"));
}

void TestPickerWindow::openedAgainWhileShownItKeepsItsWindow_data()
{
    QTest::addColumn<bool>("inPicker"); // the desktop says the picker has the focus, else no window has it
    QTest::addColumn<bool>("heard"); // this application has heard that the picker has it

    QTest::newRow("in the picker") << true << true;
    QTest::newRow("in the picker, before the application has heard") << true << false;
    QTest::newRow("while the focus is on its way to the picker") << false << false;
}

void TestPickerWindow::openedAgainWhileShownItKeepsItsWindow()
{
    QFETCH(bool, inPicker);
    QFETCH(bool, heard);
    m_paster.windowClass = QStringLiteral("Gedit");
    m_root->pickerPaste().setEnabled(true);
    if (heard)
        openWithShortcut();
    else
        openWithoutTheFocus();
    // The shortcut pressed again (twice fast, or over the picker itself): still the same opening.
    m_shortcut.focus = inPicker ? GlobalShortcut::FocusedWindow { quintptr(picker()->winId()), true } : GlobalShortcut::FocusedWindow {};
    m_shortcut.press();
    if (!heard) {
        picker()->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), picker());
    }
    search(QStringLiteral("review"));
    key(Qt::Key_Return);
    QTRY_COMPARE(m_paster.pressed, QList<PasteKeys> { PasteKeys::CtrlV });
    QCOMPARE(m_shortcut.focus.id, FakeGlobalShortcut::otherProgram.id);
}

void TestPickerWindow::aWindowClosedMeanwhileLeavesNoPasteForAThird_data()
{
    QTest::addColumn<bool>("fields");

    QTest::newRow("closed while the list shows") << false;
    QTest::newRow("closed during the placeholders' fields") << true;
}

void TestPickerWindow::aWindowClosedMeanwhileLeavesNoPasteForAThird()
{
    QFETCH(bool, fields);
    m_paster.windowClass = QStringLiteral("Gedit");
    m_root->pickerPaste().setEnabled(true);
    openWithShortcut();
    search(fields ? QStringLiteral("translate") : QStringLiteral("review"));
    if (fields) {
        key(Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("pickerField:text")) && find(QStringLiteral("pickerField:text"))->hasActiveFocus());
        typeText(QStringLiteral("hi"));
        key(Qt::Key_Tab);
        typeText(QStringLiteral("en"));
    }

    // The window it was opened over closes; as the picker goes, the desktop gives the focus to a third program.
    m_shortcut.closed = FakeGlobalShortcut::otherProgram.id;
    const GlobalShortcut::FocusedWindow third { 0x52, false };
    m_shortcut.focus = third;
    key(Qt::Key_Return);

    // A copy, and the third window keeps the focus without a paste meant for another.
    QTRY_COMPARE(copies().size(), 1);
    QTRY_VERIFY(!picker()->isVisible());
    QCOMPARE(firstCopy(QStringLiteral("pasted")), AnalyticsValue(false));
    QCOMPARE(toast(), fields ? QStringLiteral("Variables replaced and copied") : QStringLiteral("Copied to clipboard"));
    QVERIFY(m_paster.pressed.isEmpty());
    QCOMPARE(m_shortcut.focus.id, third.id);
}

void TestPickerWindow::openedFromElsewhereWhileLeftOnScreenItIsANewOpening_data()
{
    QTest::addColumn<QString>("from"); // where the new opening comes from
    QTest::addColumn<bool>("paste");

    for (const bool paste : { true, false }) {
        const char *state = paste ? "paste on" : "paste off";
        QTest::addRow("Ctrl+K in the library window, %s", state) << QStringLiteral("library") << paste;
        // A desktop that names no window with the focus: Ctrl+K still comes from the library window.
        QTest::addRow("Ctrl+K, no window named, %s", state) << QStringLiteral("unnamed") << paste;
        QTest::addRow("the shortcut in another program, %s", state) << QStringLiteral("another") << paste;
    }
}

void TestPickerWindow::openedFromElsewhereWhileLeftOnScreenItIsANewOpening()
{
    QFETCH(QString, from);
    QFETCH(bool, paste);
    m_paster.windowClass = QStringLiteral("Gedit");
    m_root->pickerPaste().setEnabled(paste);
    // The desktop kept the focus in the library window: the picker stays on screen behind it, with a query.
    openWithoutTheFocus();
    m_root->picker().setQuery(QStringLiteral("meeting"));
    QTRY_VERIFY(!m_root->picker().isPending());
    QVERIFY(picker()->isVisible());
    const GlobalShortcut::FocusedWindow library { quintptr(mainWindow()->winId()), true };
    const GlobalShortcut::FocusedWindow another { 0x52, false };
    const bool fromAnother = from == QStringLiteral("another");
    if (fromAnother) {
        // And on to another program, where the shortcut is pressed.
        m_shortcut.focus = another;
        m_shortcut.press();
    } else {
        m_shortcut.focus = from == QStringLiteral("library") ? library : GlobalShortcut::FocusedWindow {};
        QTest::keyClick(mainWindow(), Qt::Key_K, Qt::ControlModifier);
    }

    // In front with the focus and an empty query, and a copy goes where this opening came from.
    QTRY_COMPARE(QGuiApplication::focusWindow(), picker());
    QTRY_VERIFY(find(QStringLiteral("pickerSearch")) && find(QStringLiteral("pickerSearch"))->hasActiveFocus());
    QCOMPARE(find(QStringLiteral("pickerSearch"))->property("text").toString(), QString());
    search(QStringLiteral("review"));
    key(Qt::Key_Return);
    QTRY_COMPARE(copies().size(), 1);
    QTRY_VERIFY(!picker()->isVisible());
    const bool pasted = paste && fromAnother;
    QCOMPARE(firstCopy(QStringLiteral("pasted")), AnalyticsValue(pasted));
    QCOMPARE(m_paster.pressed, pasted ? QList<PasteKeys> { PasteKeys::CtrlV } : QList<PasteKeys> {});
    // The window the first opening was over never gets the focus back.
    QVERIFY(m_shortcut.focus.id != FakeGlobalShortcut::otherProgram.id);
    if (from != QStringLiteral("unnamed"))
        QCOMPARE(m_shortcut.focus.id, fromAnother ? another.id : library.id);
}

QTEST_MAIN(TestPickerWindow)
void TestPickerWindow::cornersAreSquareWithoutACompositor_data()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("compositor") << true;
    // Without one the transparent corners of a rounded window come out black.
    QTest::newRow("no compositor") << false;
}

void TestPickerWindow::cornersAreSquareWithoutACompositor()
{
    QFETCH(bool, composited);
    m_composited = composited;
    openWithShortcut();
    QTRY_VERIFY(resultCount() > 0);
    const QImage image = picker()->grabWindow();
    QVERIFY(!image.isNull());
    // The outermost corner pixels: the frame's border runs through them only when the corners are square; a
    // rounded corner leaves them to what is behind the window, black without a compositor.
    const QColor border = image.pixelColor(image.width() / 2, 0);
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                QPoint(image.width() - 1, image.height() - 1)}) {
        const QColor seen = image.pixelColor(corner);
        QVERIFY2((seen == border) != composited, qPrintable(QStringLiteral("%1 at %2,%3, border %4").arg(seen.name(QColor::HexArgb)).arg(corner.x())
                                                                .arg(corner.y()).arg(border.name(QColor::HexArgb))));
    }
    // The desktop is asked again at the next opening: a compositor may have started meanwhile.
    key(Qt::Key_Escape);
    QTRY_VERIFY(!picker()->isVisible());
    m_composited = !composited;
    openWithShortcut();
    QTRY_VERIFY((picker()->grabWindow().pixelColor(0, 0) == border) == composited);
}

void TestPickerWindow::selectedRowKeepsRoomUnderItsText_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("Chinese title, tags and snippet") << QStringLiteral("lxjh");
    QTest::newRow("Latin, descenders in the snippet") << QStringLiteral("typing");
}

// The text of the selected row has as much of its highlight under its last line as above its first one: the
// snippet line sat on the highlight's lower edge.
void TestPickerWindow::selectedRowKeepsRoomUnderItsText()
{
    QFETCH(QString, query);
    m_root->store().addPrompt(makePrompt(QStringLiteral("zh"), QStringLiteral("旅行计划"), {QStringLiteral("旅行"), QStringLiteral("出行")}, false,
                                         QStringLiteral("帮我制定一份去成都的三天旅行计划，包含交通、住宿和美食推荐。")));
    m_root->store().addPrompt(makePrompt(QStringLiteral("ty"), QStringLiteral("Typing quality"), {QStringLiteral("gym")}, false,
                                         QStringLiteral("jumpy typography, quietly gqpyj")));
    openWithShortcut();
    search(query);
    QTRY_COMPARE(resultCount(), 1);
    QQuickItem *row = find(QStringLiteral("pickerResult:0"));
    QVERIFY(row);
    auto *highlight = row->property("background").value<QQuickItem *>();
    QVERIFY(highlight);
    const QColor fill = highlight->property("color").value<QColor>();
    const QImage image = picker()->grabWindow();
    const qreal scale = image.devicePixelRatio();
    const QRect area = highlight->mapRectToScene(QRectF(0, 0, highlight->width(), highlight->height())).toRect();
    // Ink: any pixel of the highlight's inner part (clear of its rounded corners) that is not its fill.
    int firstInk = -1;
    int lastInk = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left() + 16; x <= area.right() - 16; ++x) {
            if (image.pixelColor(QPoint(int(x * scale), int(y * scale))).rgb() != fill.rgb()) {
                if (firstInk < 0)
                    firstInk = y;
                lastInk = y;
                break;
            }
        }
    }
    QVERIFY2(firstInk > area.top() && lastInk < area.bottom(), "the text reaches the highlight's edge");
    const int above = firstInk - area.top();
    const int below = area.bottom() - lastInk;
    QVERIFY2(below >= above - 2, qPrintable(QStringLiteral("%1 px above the text, %2 px below").arg(above).arg(below)));
}

#include "tst_pickerwindow.moc"
