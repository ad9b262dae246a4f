// The library page's order, its keyboard and its first-run hint, in the real window (offscreen) in both
// languages: the sort control ranks the cards and is remembered, the arrow keys walk the cards and Enter, F2 and
// Delete act on the one with the focus (and on nothing else), Escape, Ctrl+F, F1 and Ctrl+Q do what the shortcut
// sheet says, and an empty library tells a newcomer where to start, naming the picker's shortcut as set.
#include "approot.h"
#include "fakeglobalshortcut.h"

#include "l10n/localecontroller.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "store/promptstore.h"
#include "storetesthelpers.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

#include "windowtree.h"

// Runs the library page in a window built by init() and start(), sends keys to whichever item has
// the focus, and checks the outcome in the store, the fake clipboard, the settings and the popups.
// A test usually picks a language with showIn(), fills the library with addFixture() and then uses
// key(), click() or takeFocus(). Actions that open a popup are followed by waitForPopup() and
// isClosed(), so that the next key does not arrive during a transition. start() is separate from
// init() so that a test can build the application a second time on the same folder and settings.
Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
using namespace Qt::StringLiterals;

class TestLibraryKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sortControlOrdersTheCardsAndIsRemembered_data();
    void sortControlOrdersTheCardsAndIsRemembered();
    void arrowsWalkTheCardsAndKeysActOnTheFocusedOne_data();
    void arrowsWalkTheCardsAndKeysActOnTheFocusedOne();
    void keysLeftToTextFieldsAndDialogs();
    void ctrlFFromAnyPageGoesToTheSearch();
    void shortcutSheetListsEveryKey_data();
    void shortcutSheetListsEveryKey();
    void ctrlQQuits();
    void emptyLibraryTellsWhereToStart_data();
    void emptyLibraryTellsWhereToStart();

private:
    void start();
    [[nodiscard]] QQuickWindow *window() const;
    [[nodiscard]] QQuickItem *find(const QString &name) const;
    // Waits up to five seconds for the card, unlike find(), which looks once.
    [[nodiscard]] QQuickItem *card(const QString &id) const;
    // The one item in the window that receives key events at the moment.
    [[nodiscard]] QQuickItem *focused() const { return window()->activeFocusItem(); }
    [[nodiscard]] QPointer<QObject> waitForPopup(const QString &name);
    // A popup may be destroyed on closing or merely hidden, and both count as closed. A null
    // pointer counts too, so the popup has to be checked after opening for this to mean anything.
    [[nodiscard]] static bool isClosed(const QPointer<QObject> &popup) { return !popup || !popup->property("visible").toBool(); }
    [[nodiscard]] QStringList cardOrder(const QStringList &ids) const;
    void click(QQuickItem *item);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void typeKeys(const QString &text);
    // As the arrow keys give a card the focus.
    void takeFocus(QQuickItem *card);
    void showIn(const QString &language);
    void addFixture();

    std::unique_ptr<QTemporaryDir> m_dir;
    storetest::TestFolders m_folders;
    storetest::TestClipboard m_clipboard;
    // AppRoot gets a raw pointer to this, so it is declared before m_root and outlives it.
    std::unique_ptr<FakeGlobalShortcut> m_shortcut;
    std::unique_ptr<AppRoot> m_root;
};

void TestLibraryKeys::initTestCase()
{
    // Has to be set before the first QML using Qt Quick Controls is loaded.
    QQuickStyle::setStyle(u"Material"_s);
    Platform::instance().registerSystemFacilities();
    LogService::instance().init();
    // The returned handle is dropped because no test here reads the events.
    static_cast<void>(RecordingAnalyticsClient::install());
}

void TestLibraryKeys::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + u"/data"_s;
    m_folders.documentsFolder = m_dir->path() + u"/Documents"_s;
    m_folders.downloadsFolder = m_dir->path() + u"/Downloads"_s;
    m_clipboard = {};
    m_shortcut = std::make_unique<FakeGlobalShortcut>();
    // The sort order is kept in the platform's settings and not in the temporary folder, so it
    // would carry over from one test to the next. It is removed before start(), so that each test
    // begins with the order of adding.
    Platform::instance().settings().remove(u"library/sortOrder"_s);
    start();
}

void TestLibraryKeys::start()
{
    // The new AppRoot is constructed before the assignment would destroy an old one. Tests that
    // start again therefore reset m_root first, so that two never work on the same folder at once.
    m_root = std::make_unique<AppRoot>(AppRoot::Options { .clipboard = &m_clipboard, .folders = &m_folders, .shortcut = m_shortcut.get() });
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_VERIFY(m_root->store().isLoaded());
    QTRY_VERIFY(m_root->localeController().isLoaded());
}

void TestLibraryKeys::cleanup()
{
    // The application goes before the shortcut that it points to.
    m_root.reset();
    m_shortcut.reset();
}

QQuickWindow *TestLibraryKeys::window() const
{
    return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().constFirst());
}

QQuickItem *TestLibraryKeys::find(const QString &name) const
{
    return windowtree::findVisible(window()->contentItem(), name);
}

QQuickItem *TestLibraryKeys::card(const QString &id) const
{
    QQuickItem *found = nullptr;
    // The result of the wait is not needed: on a time-out found is null, and that is what the
    // caller checks.
    static_cast<void>(QTest::qWaitFor([&] { return (found = find(u"promptCard:"_s + id)) != nullptr; }, 5000));
    return found;
}

QPointer<QObject> TestLibraryKeys::waitForPopup(const QString &name)
{
    QObject *popup = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
            popup = windowtree::findPopup(window()->contentItem(), name);
            // A popup is "visible" from the start of its opening transition but "opened" only at
            // its end, so keys sent after this meet a popup that is ready for them.
            return popup && popup->property("opened").toBool();
        },
        5000);
    return opened ? QPointer<QObject>(popup) : QPointer<QObject>();
}

// The ids of the cards shown, from the top of the page.
QStringList TestLibraryKeys::cardOrder(const QStringList &ids) const
{
    // The height on the page is paired with the id, so sorting the pairs gives the order from top
    // to bottom. Cards at heights 300 (c) and 100 (a) come out as a, c.
    QList<std::pair<qreal, QString>> placed;
    for (const QString &id : ids) {
        // An id without a visible card is left out, so the result can be shorter than ids; the
        // search check relies on that.
        if (QQuickItem *shown = find(u"promptCard:"_s + id))
            placed.append({ shown->mapToScene(QPointF()).y(), id });
    }
    std::sort(placed.begin(), placed.end());
    QStringList order;
    for (const auto &[y, id] : placed)
        order.append(id);
    return order;
}

void TestLibraryKeys::click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    // The card layout may still be moving, so the centre is worked out only after polishing.
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
}

void TestLibraryKeys::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window(), key, modifiers);
}

void TestLibraryKeys::typeKeys(const QString &text)
{
    // Qt's key codes for the letters A to Z are their upper-case code points: "p" is sent as Key_P
    // with the text "p". This suits plain letters, which is all the tests type.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, window(), Qt::Key(character.toUpper().unicode()), QString(character), Qt::NoModifier);
}

void TestLibraryKeys::takeFocus(QQuickItem *card)
{
    // The method belongs to the QML card and is called by name; the check fails if the card has no
    // such method.
    QVERIFY(QMetaObject::invokeMethod(card, "takeFocus"));
}

void TestLibraryKeys::showIn(const QString &language)
{
    // Connected before the choice is made, so a signal sent during the call is not missed. The
    // button's label is awaited afterwards because the tests go on to compare texts in the window.
    QSignalSpy stored(&m_root->localeController(), &LocaleController::changed);
    QVERIFY(m_root->localeController().setChoice(language));
    QTRY_VERIFY(!stored.isEmpty());
    QTRY_COMPARE(find(u"newButton"_s)->property("text").toString(), language == u"zh" ? u"新建"_s : u"New"_s);
}

// Added in this order; b and c were edited later, c holds a placeholder, d was copied from the picker most.
void TestLibraryKeys::addFixture()
{
    using storetest::stamp;
    PromptStore &store = m_root->store();
    // The first date is the creation, the second the last edit, absent in a and d. The order of
    // adding, of creation, of editing and of titles all differ, so one sort order cannot pass for
    // another. Only c lacks the word "plain", which the search check uses.
    store.addPrompt(Prompt(u"a"_s, u"banana"_s, u"plain a"_s, {}, stamp(2024, 1, 3, 9, 0, 0), std::nullopt, false));
    store.addPrompt(Prompt(u"b"_s, u"Apple"_s, u"plain b"_s, {}, stamp(2024, 1, 5, 9, 0, 0), stamp(2024, 1, 9, 9, 0, 0), false));
    store.addPrompt(Prompt(u"c"_s, u"翻译"_s, u"Translate {text}"_s, {}, stamp(2024, 1, 1, 9, 0, 0), stamp(2024, 2, 1, 9, 0, 0), false));
    store.addPrompt(Prompt(u"d"_s, u"摘要"_s, u"plain d"_s, {}, stamp(2024, 1, 4, 9, 0, 0), std::nullopt, false));
}

void TestLibraryKeys::sortControlOrdersTheCardsAndIsRemembered_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("orderTexts");
    QTest::addColumn<QStringList>("byTitle");

    // Chinese titles by pinyin: fan yi, zhai yao; in English the Latin titles come first.
    QTest::newRow("en") << u"en"_s << u"Sort"_s
                        << QStringList { u"As added"_s, u"Newest first"_s, u"Recently edited"_s, u"Title A–Z"_s, u"Most used"_s }
                        << QStringList { u"b"_s, u"a"_s };
    QTest::newRow("zh") << u"zh"_s << u"排序"_s << QStringList { u"添加顺序"_s, u"最新优先"_s, u"最近编辑"_s, u"标题 A–Z"_s, u"最常用"_s }
                        << QStringList { u"b"_s, u"a"_s, u"c"_s, u"d"_s };
}

void TestLibraryKeys::sortControlOrdersTheCardsAndIsRemembered()
{
    QFETCH(QString, language);
    QFETCH(QString, label);
    QFETCH(QStringList, orderTexts);
    QFETCH(QStringList, byTitle);
    showIn(language);
    addFixture();
    const QStringList ids { u"a"_s, u"b"_s, u"c"_s, u"d"_s };
    // With no stored choice the cards stand in the order of adding.
    QTRY_COMPARE(cardOrder(ids), ids);

    QQuickItem *box = find(u"sortBox"_s);
    QVERIFY(box);
    QCOMPARE(box->property("accessibleName").isValid() ? box->property("accessibleName").toString() : label, label);
    QCOMPARE(box->property("displayText").toString(), orderTexts[0]);

    // Each entry of the drop-down, chosen with the pointer: the cards follow.
    const auto choose = [&](int entry) {
        click(box);
        // The drop-down belongs to the combo box and is reached through its popup property, not by
        // name.
        QObject *popup = box->property("popup").value<QObject *>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QList<QQuickItem *> items;
        windowtree::collectItems(window()->contentItem(), QString(), items);
        QQuickItem *wanted = nullptr;
        QStringList shown;
        for (QQuickItem *item : std::as_const(items)) {
            // A combo box is not a button in Qt Quick Controls, so the box itself is not counted
            // although it shows one of these texts.
            if (item->inherits("QQuickAbstractButton") && item->isVisible() && orderTexts.contains(item->property("text").toString())) {
                shown.append(item->property("text").toString());
                if (item->property("text").toString() == orderTexts[entry])
                    wanted = item;
            }
        }
        // Compares the number and the order of the entries too, so a missing or additional entry
        // of these texts fails here.
        QCOMPARE(shown, orderTexts);
        click(wanted);
        // The list has to be gone before the next round clicks the box again.
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_COMPARE(box->property("displayText").toString(), orderTexts[entry]);
    };
    choose(1);
    // By creation date: b on 5 January, d on the 4th, a on the 3rd, c on the 1st.
    QTRY_COMPARE(cardOrder(ids), (QStringList { u"b"_s, u"d"_s, u"a"_s, u"c"_s }));
    choose(2);
    // Edits count first: c on 1 February, b on 9 January. d and a were never edited and stand by
    // their creation dates, 4 and 3 January.
    QTRY_COMPARE(cardOrder(ids), (QStringList { u"c"_s, u"b"_s, u"d"_s, u"a"_s }));
    choose(3);
    // Only as many places are compared as the row names: two in English, four in Chinese.
    QTRY_COMPARE(cardOrder(ids).mid(0, byTitle.size()), byTitle);

    // A search narrows the sorted list and keeps its order.
    m_root->store().setSearchText(u"plain"_s);
    // The field's text and the query are separate values in the store, and both are set here
    // because nothing is typed.
    m_root->store().setSearchQuery(u"plain"_s);
    // c holds no "plain" and drops out; the others keep their title order, Apple, banana, 摘要,
    // which is the same in both languages.
    QTRY_COMPARE(cardOrder(ids), (QStringList { u"b"_s, u"a"_s, u"d"_s }));
    m_root->store().clearSearch();

    // Kept: the next start shows the same order.
    QCOMPARE(Platform::instance().settings().value(u"library/sortOrder"_s), std::optional(u"title"_s));
    // Unlike init(), start() leaves the settings and the folder alone, so the second run finds
    // what the first one stored. The reset comes first so that the old application has finished.
    m_root.reset();
    start();
    QCOMPARE(m_root->store().sortOrderName(), u"title"_s);
    QTRY_COMPARE(find(u"sortBox"_s)->property("displayText").toString(), orderTexts[3]);
}

void TestLibraryKeys::arrowsWalkTheCardsAndKeysActOnTheFocusedOne_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << u"en"_s;
    QTest::newRow("zh") << u"zh"_s;
}

void TestLibraryKeys::arrowsWalkTheCardsAndKeysActOnTheFocusedOne()
{
    QFETCH(QString, language);
    showIn(language);
    addFixture();
    // As added: a, b, c, d from the top.
    QQuickItem *a = card(u"a"_s);
    QQuickItem *b = card(u"b"_s);
    QQuickItem *c = card(u"c"_s);
    // Each card is waited for, so that the arrow keys have all four to walk.
    QVERIFY(a && b && c && card(u"d"_s));
    QQuickItem *search = find(u"searchField"_s);
    // The search field has the focus from the start, and the walk begins there.
    QTRY_COMPARE(focused(), search);

    key(Qt::Key_Down);
    QTRY_COMPARE(focused(), a);
    // The card's own ring shows.
    QVERIFY(a->property("background").value<QQuickItem *>()->findChild<QQuickItem *>(u"focusRing"_s)->isVisible());
    key(Qt::Key_Down);
    QTRY_COMPARE(focused(), b);
    key(Qt::Key_Up);
    QTRY_COMPARE(focused(), a);
    key(Qt::Key_Up);
    // Up on the first card leads back to the search field instead of stopping or wrapping round to
    // the last.
    QTRY_COMPARE(focused(), search);

    // Enter on a card with a placeholder asks for it first, as "Replace variables and copy" does.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    QTRY_COMPARE(focused(), c);
    key(Qt::Key_Return);
    QPointer<QObject> fill = waitForPopup(u"variablesDialog"_s);
    QVERIFY(fill);
    // Nothing may reach the clipboard until the placeholder has been filled in.
    QVERIFY(m_clipboard.texts.isEmpty());
    key(Qt::Key_Escape);
    QTRY_VERIFY(isClosed(fill));

    // A card without one is copied as it is.
    takeFocus(c);
    key(Qt::Key_Up);
    QTRY_COMPARE(focused(), b);
    // The keypad's Enter is a key code of its own, different from Return, and has to copy as well.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    // The list holds every text copied so far, so one entry also shows that cancelling the dialog
    // for c copied nothing.
    QTRY_COMPARE(m_clipboard.texts, QStringList { u"plain b"_s });

    // F2 edits the focused card's prompt.
    takeFocus(b);
    key(Qt::Key_F2);
    QPointer<QObject> editor = waitForPopup(u"editorDialog"_s);
    QVERIFY(editor);
    // The dialog carries the prompt in its request's arguments; the id shows that the editor was
    // opened for b and not for another card.
    QCOMPARE(editor->property("request").value<QObject *>()->property("arguments").toMap().value(u"prompt"_s).value<Prompt>().id(), u"b"_s);
    key(Qt::Key_Escape);
    QTRY_VERIFY(isClosed(editor));

    // Delete asks first; Cancel keeps the prompt, OK deletes it.
    takeFocus(b);
    key(Qt::Key_Delete);
    QPointer<QObject> confirm = waitForPopup(u"confirmDialog"_s);
    QVERIFY(confirm);
    key(Qt::Key_Escape);
    QTRY_VERIFY(isClosed(confirm));
    // Escape stands for Cancel here, and the prompt has to be there still. The second round
    // answers with Return, which confirms.
    QVERIFY(m_root->store().promptById(u"b"_s));
    takeFocus(b);
    key(Qt::Key_Delete);
    confirm = waitForPopup(u"confirmDialog"_s);
    QVERIFY(confirm);
    key(Qt::Key_Return);
    QTRY_VERIFY(!m_root->store().promptById(u"b"_s));
}

void TestLibraryKeys::keysLeftToTextFieldsAndDialogs()
{
    addFixture();
    QVERIFY(card(u"b"_s));
    QQuickItem *search = find(u"searchField"_s);
    QTRY_COMPARE(focused(), search);

    // Escape in a search with text clears it; in an empty one it does nothing.
    typeKeys(u"plain"_s);
    QTRY_COMPARE(m_root->store().searchText(), u"plain"_s);
    key(Qt::Key_Escape);
    QTRY_COMPARE(m_root->store().searchText(), QString());
    // The query has to go with the text, or the list would stay narrowed behind an empty field.
    QCOMPARE(m_root->store().searchQuery(), QString());
    QCOMPARE(focused(), search);

    // Delete and Enter in the search field are the field's: no confirmation, nothing copied, a letter deleted.
    typeKeys(u"ab"_s);
    // The cursor moves between "a" and "b", so Delete takes the "b" and leaves "a".
    key(Qt::Key_Left);
    key(Qt::Key_Delete);
    QTRY_COMPARE(search->property("text").toString(), u"a"_s);
    key(Qt::Key_Return);
    // A dialog that does not come gives no signal, so the test allows 100 ms before it looks for
    // one.
    QTest::qWait(100);
    QVERIFY(!windowtree::findPopup(window()->contentItem(), u"confirmDialog"_s));
    QVERIFY(m_clipboard.texts.isEmpty());
    // Clears the "a" that is left, so that the search no longer narrows the cards used below.
    key(Qt::Key_Escape);
    QTRY_COMPARE(m_root->store().searchQuery(), QString());

    // Delete on a control inside a card is not the card's.
    QTRY_VERIFY(card(u"a"_s));
    QQuickItem *b = card(u"b"_s);
    QQuickItem *menuButton = b->findChild<QQuickItem *>(u"menuButton"_s);
    // A key that the focused item does not take is passed on to its parents, so Delete on this
    // button can reach card b. The card must not act on it unless it has the focus itself.
    menuButton->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Delete);
    QTest::qWait(100);
    QVERIFY(!windowtree::findPopup(window()->contentItem(), u"confirmDialog"_s));
    QVERIFY(m_clipboard.texts.isEmpty());

    // In the editor, Delete and F2 are the text's, and Ctrl+F does not leave the dialog.
    takeFocus(b);
    QCOMPARE(focused(), b);
    key(Qt::Key_F2);
    QPointer<QObject> editor = waitForPopup(u"editorDialog"_s);
    QVERIFY(editor);
    QQuickItem *title = find(u"titleField"_s);
    QVERIFY(title);
    title->forceActiveFocus();
    // End and Backspace turn "Apple" into "Appl" with the cursor at the end. F2 and Delete then
    // have nothing to change, so "Appl" shows that neither key did anything else to the title.
    key(Qt::Key_End);
    key(Qt::Key_Backspace);
    key(Qt::Key_F2);
    key(Qt::Key_Delete);
    QTest::keyClick(window(), Qt::Key_F, Qt::ControlModifier);
    QTest::qWait(100);
    QCOMPARE(title->property("text").toString(), u"Appl"_s);
    QVERIFY(editor->property("opened").toBool());
    // Ctrl+F would have moved the focus to the search field; it has to stay in the title.
    QCOMPARE(focused(), title);
    // The shortcut sheet must not open over a dialog either.
    QTest::keyClick(window(), Qt::Key_F1);
    QTest::qWait(100);
    QVERIFY(!windowtree::findPopup(window()->contentItem(), u"shortcutsDialog"_s));
    key(Qt::Key_Escape);
    QTRY_VERIFY(isClosed(editor));
}

void TestLibraryKeys::ctrlFFromAnyPageGoesToTheSearch()
{
    click(find(u"drawerButton"_s));
    click(find(u"settingsEntry"_s));
    QTRY_VERIFY(find(u"settingsPage"_s));
    // The search field has to be out of sight first, otherwise finding it after Ctrl+F would prove
    // nothing.
    QTRY_VERIFY(!find(u"searchField"_s));
    QTest::keyClick(window(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(find(u"searchField"_s));
    QTRY_COMPARE(focused(), find(u"searchField"_s));
}

void TestLibraryKeys::shortcutSheetListsEveryKey_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("pickerKeys");

    QTest::newRow("en, F1") << u"en"_s << Qt::Key_F1 << Qt::KeyboardModifiers() << u"Keyboard shortcuts"_s
                            << QStringList { u"Go to the library's search"_s, u"Move between cards"_s,
                                   u"Copy the focused card (variables filled in first)"_s, u"Edit the focused card"_s,
                                   u"Delete the focused card (after confirming)"_s, u"Quit Lumarquill"_s,
                                   u"Open the quick picker (from any program)"_s, u"Copy as it is"_s }
                            << u"↑↓ select · Enter copy · Ctrl+Enter copy as is · Esc close"_s;
    // The question mark is sent with Shift as well as Ctrl, as on keyboards where it is a shifted
    // key.
    QTest::newRow("zh, Ctrl+?") << u"zh"_s << Qt::Key_Question << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                                << u"键盘快捷键"_s
                                << QStringList { u"转到词库的搜索框"_s, u"在卡片之间移动"_s, u"复制所选卡片（先填写变量）"_s,
                                       u"编辑所选卡片"_s, u"删除所选卡片（需确认）"_s, u"退出 Lumarquill"_s,
                                       u"打开快速选择器（在任何程序中）"_s, u"按原样复制"_s }
                                << u"↑↓ 选择 · Enter 复制 · Ctrl+Enter 原样复制 · Esc 关闭"_s;
}

void TestLibraryKeys::shortcutSheetListsEveryKey()
{
    QFETCH(QString, language);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, title);
    QFETCH(QStringList, texts);
    QFETCH(QString, pickerKeys);
    showIn(language);

    // The picker's keys stand under its list.
    QObject *picker = nullptr;
    // The picker may be a root object of the engine itself or lie below one, so both are tried.
    for (QObject *root : m_root->engine().rootObjects()) {
        if (QObject *found = root->objectName() == u"pickerWindow" ? root : root->findChild<QObject *>(u"pickerWindow"_s))
            picker = found;
    }
    QVERIFY(picker);
    QObject *footer = picker->findChild<QObject *>(u"pickerKeys"_s);
    QVERIFY(footer);
    // The picker need not be opened for this: its footer exists and is translated while the window
    // is hidden or not.
    QCOMPARE(footer->property("text").toString(), pickerKeys);

    QTest::keyClick(window(), key, modifiers);
    QPointer<QObject> sheet = waitForPopup(u"shortcutsDialog"_s);
    QVERIFY(sheet);
    QCOMPARE(sheet->property("title").toString(), title);

    QList<QQuickItem *> keyLabels;
    QList<QQuickItem *> textLabels;
    // The keys and their descriptions are separate labels, collected into two lists and checked
    // one by one.
    windowtree::collectItems(window()->contentItem(), u"shortcutKeys"_s, keyLabels);
    windowtree::collectItems(window()->contentItem(), u"shortcutText"_s, textLabels);
    QStringList keys;
    QStringList shown;
    for (QQuickItem *label : std::as_const(keyLabels))
        keys.append(label->property("text").toString());
    for (QQuickItem *label : std::as_const(textLabels))
        shown.append(label->property("text").toString());
    // Each text has to be present, but the order and further entries are left open. The text is
    // given as the failure message, so a missing one is named.
    for (const QString &text : std::as_const(texts))
        QVERIFY2(shown.contains(text), qPrintable(text));
    // The picker's shortcut as set, beside the window's own keys.
    QVERIFY2(keys.contains(u"Ctrl+Alt+P"_s), qPrintable(keys.join(u", "_s)));
    for (const QString &k : { u"Ctrl+F"_s, u"Esc"_s, u"Enter"_s, u"F2"_s, u"Delete"_s, u"Ctrl+Q"_s, u"F1, Ctrl+?"_s })
        QVERIFY2(keys.contains(k), qPrintable(k));

    // The F1 row closes the sheet with Escape and the other with Return, so both ways are covered.
    key == Qt::Key_F1 ? QTest::keyClick(window(), Qt::Key_Escape) : QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(isClosed(sheet));
}

void TestLibraryKeys::ctrlQQuits()
{
    // The application's loop ends: a loop running here ends with it.
    QEventLoop loop;
    bool timedOut = false;
    // The key is sent from a timer because it has to arrive while the loop below is running.
    QTimer::singleShot(0, this, [this] { QTest::keyClick(window(), Qt::Key_Q, Qt::ControlModifier); });
    // Ends the wait after five seconds if the key does nothing, and the flag tells that apart from
    // a real quit. The loop is the timer's context object, so the lambda, which refers to local
    // variables, cannot run after they are gone.
    QTimer::singleShot(5000, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    loop.exec();
    QVERIFY(!timedOut);
}

void TestLibraryKeys::emptyLibraryTellsWhereToStart_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("shortcutWorks");
    QTest::addColumn<QStringList>("said");

    // The hint is one text, and each of these parts has to occur somewhere in it.
    QTest::newRow("en") << u"en"_s << true
                        << QStringList { u"New"_s, u"Import to paste prompts exported by Lumarquill"_s, u"drop a file on the window"_s,
                               u"Import from file… in Settings"_s, u"{name}"_s, u"Press Ctrl+Alt+P"_s };
    QTest::newRow("zh") << u"zh"_s << true
                        << QStringList { u"新建"_s, u"用“导入”粘贴 Lumarquill 导出的内容"_s, u"文件可以拖到窗口上"_s,
                               u"在设置中用“从文件导入…”打开"_s, u"{name}"_s, u"按 Ctrl+Alt+P"_s };
    // Where the desktop takes no global shortcuts, the hint points to the settings instead.
    QTest::newRow("en, no shortcut") << u"en"_s << false
                                     << QStringList { u"{name}"_s, u"Set a shortcut for the quick picker in Settings"_s };
    QTest::newRow("zh, no shortcut") << u"zh"_s << false << QStringList { u"{name}"_s, u"在设置中为快速选择器设一个快捷键"_s };
}

void TestLibraryKeys::emptyLibraryTellsWhereToStart()
{
    QFETCH(QString, language);
    QFETCH(bool, shortcutWorks);
    QFETCH(QStringList, said);
    if (!shortcutWorks) {
        // The fake has to say that shortcuts are unsupported before the application is built on
        // it. init() makes a new fake for the next row, so the change does not carry over.
        m_root.reset();
        m_shortcut->why = GlobalShortcut::Availability::UnsupportedDisplay;
        start();
    }
    showIn(language);
    QQuickItem *hint = nullptr;
    // The hint is searched for repeatedly, since it may appear only after the language has
    // changed.
    QTRY_VERIFY((hint = find(u"firstRunHint"_s)) != nullptr);
    const QString text = hint->property("text").toString();
    for (const QString &part : std::as_const(said))
        QVERIFY2(text.contains(part), qPrintable(text));
    // Without a working shortcut the combination must not be named at all; with one, this check
    // passes whatever the text says.
    QVERIFY(!text.contains(u"Ctrl+Alt+P"_s) || shortcutWorks);

    // A search that finds nothing in a library with prompts shows the empty state without the hint.
    addFixture();
    // The query alone narrows the list. With four prompts in the store and no match, the page is
    // empty for another reason, and the advice for newcomers must stay away.
    m_root->store().setSearchQuery(u"nothing like this"_s);
    QTRY_VERIFY(find(u"emptyState"_s));
    QVERIFY(!find(u"firstRunHint"_s));
}

QTEST_MAIN(TestLibraryKeys)
#include "tst_librarykeys.moc"
