// The real window with a test store folder, an in-process clipboard and a recording analytics client:
// the tests press the real controls and check the store, the clipboard, notices, log lines and events.
#include "approot.h"
#include "libraryactions.h"
#include "navigator.h"

#include "l10n/localecontroller.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "store/promptlistmodel.h"
#include "store/promptstore.h"
#include "storetesthelpers.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMap>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

#include "windowpixels.h"
#include "windowtree.h"

// Drives the application's real window with synthetic mouse, key and wheel events and compares the
// result with the prompt store, the clipboard, the log file and the recorded analytics events.
// init() builds a fresh AppRoot over a temporary folder for each test and cleanup() ends it.
// Controls are reached by object name through find(), card() and inPopup(); a popup is waited for
// before its contents are touched. Later tests measure in window coordinates with sceneRect() and
// shownRect(). Checks after a press are often waits, because bindings, animations and cards made
// over several frames settle in the event loop.
Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
using namespace Qt::StringLiterals;
using Event = RecordedAnalyticsEvent;
using storetest::makePrompt;

class TestLibraryView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newPromptFlowValidatesThenCreates();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void deleteIsUndoneFromTheNotice_data();
    void deleteIsUndoneFromTheNotice();
    void noticesAreToldAndUndoOutlivesTheBar();
    void undoKeyAfterTheBarLeavesTextAndLaterChanges();
    void favouriteStaysInSyncEverywhere();
    void secondCardOfASharedIdUsesItsOwnRecord_data();
    void secondCardOfASharedIdUsesItsOwnRecord();
    void fillDialogChecksEveryField();
    void importRejectsBadJsonAndTakesGoodJson();
    void tabLeavesTheImportField();
    void exportWithoutAFileFolder();
    void pagerAndSearch();
    void accessiblePressActionsPress();
    void keyboardOnly();
    void languageSwitchKeepsTheStore();
    void failedSaveAndItsEndAreShown();

    // Layout: every dialog fits the window, its buttons stay clear of its fields, and its fields can be reached.
    void dialogsFitTheWindow_data();
    void dialogsFitTheWindow();
    void manyVariablesFilledFromTheKeyboard_data();
    void manyVariablesFilledFromTheKeyboard();

    // Keyboard focus: it walks every card in order, stays in sight and shows where it is.
    void tabWalksEveryCardInSight_data();
    void tabWalksEveryCardInSight();
    void tagRowFollowsFocusAndWheel();
    void focusRingStaysWhenAMenuCloses();
    void editorHintsAtBracesThatAreNoPlaceholder_data();
    void editorHintsAtBracesThatAreNoPlaceholder();
    void anotherPageStartsAtTheTop();
    void cardsFillThePageFromTheTop();
    void confirmationOpensOnItsDefaultButton_data();
    void confirmationOpensOnItsDefaultButton();
    void cutTitleIsToldWhole_data();
    void cutTitleIsToldWhole();
    void contentLinesStandApart();
    void cardTagsFollowTheirPrompt();
    void menusShowWholeEntriesAndAnswerTheKeyboard_data();
    void menusShowWholeEntriesAndAnswerTheKeyboard();
    void menuOpenedFromTheKeyboardStartsOnItsFirstEntry();

private:
    [[nodiscard]] QQuickWindow *window() const;
    template<typename T = QQuickItem>
    [[nodiscard]] T *find(const QString &name) const;
    // The card of that prompt id once it shows (a card is made a few frames after its row), or null after a while.
    [[nodiscard]] QQuickItem *card(const QString &id) const;
    [[nodiscard]] QQuickItem *cardControl(const QString &id, const QString &control) const;
    void click(QQuickItem *item);
    void clickOutside();
    void type(const QString &fieldName, const QString &text);
    // The popup may be destroyed once it has closed, so callers hold it in a QPointer, which turns
    // null by itself.
    [[nodiscard]] QPointer<QObject> waitForPopup(const QString &name);
    // Delete from the card's menu: the confirmation it opens, or null when a step fails.
    [[nodiscard]] QPointer<QObject> openDeleteConfirmation(const QString &id);
    // A popup that was destroyed after closing and one that is kept but invisible both count as
    // closed. "visible" stays true until the closing transition is over.
    [[nodiscard]] static bool isClosed(const QPointer<QObject> &popup) { return !popup || !popup->property("visible").toBool(); }
    [[nodiscard]] QStringList logLines() const;
    [[nodiscard]] QString noticeText() const;
    void addPrompts(int count);
    void showAt(const QString &language, QSize size);
    void typeKeys(const QString &text);
    [[nodiscard]] QQuickItem *inPopup(QObject *popup, const QString &name) const;
    void checkDialogGeometry(QObject *dialog);

    std::unique_ptr<QTemporaryDir> m_dir;
    storetest::TestFolders m_folders;
    storetest::TestClipboard m_clipboard;
    // Its options point to m_folders and m_clipboard, so it is declared after them; cleanup() ends
    // it while both still exist.
    std::unique_ptr<AppRoot> m_root;
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
};

void TestLibraryView::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    Platform::instance().registerSystemFacilities();
    LogService::instance().init();
    // logLines() reads the file this service writes, so without it the log checks would have
    // nothing to compare.
    QVERIFY(LogService::instance().isInitialized());
}

void TestLibraryView::init()
{
    // Replacing the old QTemporaryDir deletes its folder with the files of the test before;
    // cleanup() has ended the AppRoot that used them by then.
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + QStringLiteral("/data");
    m_folders.documentsFolder = m_dir->path() + QStringLiteral("/Documents");
    m_folders.downloadsFolder = m_dir->path() + QStringLiteral("/Downloads");
    m_clipboard = {};
    // Installed before AppRoot exists, so that the client is there from the first event on.
    m_analytics = RecordingAnalyticsClient::install();
    m_root = std::make_unique<AppRoot>(AppRoot::Options{.clipboard = &m_clipboard, .folders = &m_folders});
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_VERIFY(m_root->store().isLoaded());
    // Drops what the start has sent, because the tests compare whole lists of events.
    m_analytics->clear();
}

void TestLibraryView::cleanup()
{
    m_root.reset();
}

QQuickWindow *TestLibraryView::window() const
{
    // constFirst() must not be called on an empty list, so this holds good only while m_root
    // exists and show() has succeeded.
    return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().constFirst());
}

template<typename T>
T *TestLibraryView::find(const QString &name) const
{
    // Items are looked up in the visual tree and must be visible to be found, so a null result
    // also serves as "not shown". Other types go through the QObject tree, whatever their
    // visibility.
    if constexpr (std::is_base_of_v<QQuickItem, T>) {
        return qobject_cast<T *>(windowtree::findVisible(window()->contentItem(), name));
    } else {
        return window()->findChild<T *>(name);
    }
}

QQuickItem *TestLibraryView::card(const QString &id) const
{
    QQuickItem *found = nullptr;
    // Null when the card never came.
    static_cast<void>(QTest::qWaitFor([&] { return (found = find(QStringLiteral("promptCard:") + id)) != nullptr; }, 5000));
    return found;
}

QQuickItem *TestLibraryView::cardControl(const QString &id, const QString &control) const
{
    QQuickItem *shown = card(id);
    // Cards share the names of their controls, so the search starts at the card. findChild() also
    // returns hidden controls; click() is what insists on visible and enabled ones.
    return shown ? shown->findChild<QQuickItem *>(control) : nullptr;
}

// QVERIFY leaves just the function it stands in: after a failed check here the test is marked as
// failed, but its next line still runs.
void TestLibraryView::click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    // Positioners place what was just added with the next frame; press the control where it is drawn.
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
}

void TestLibraryView::clickOutside()
{
    // Five pixels in from the bottom left corner: a place outside the open dialog, whose frame
    // keeps clear of the window's lower edge.
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(5, window()->height() - 5));
}

void TestLibraryView::type(const QString &fieldName, const QString &text)
{
    auto *field = find(fieldName);
    QVERIFY2(field, qPrintable(fieldName));
    field->forceActiveFocus();
    // Key events go to the window and from there to the item with the focus, so the first
    // character could be lost without this wait.
    QTRY_VERIFY(field->hasActiveFocus());
    for (const QChar character : text) {
        // Letters and digits get the key code of their upper case, for example 'k' becomes
        // Qt::Key_K; for other characters such as '{' the text alone counts. No modifier is sent,
        // so typing cannot set off a shortcut such as Ctrl+N.
        const auto key = character.isLetterOrNumber() ? Qt::Key(character.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, window(), key, QString(character), Qt::NoModifier);
    }
}

QPointer<QObject> TestLibraryView::waitForPopup(const QString &name)
{
    QObject *popup = nullptr;
    const bool opened = QTest::qWaitFor([&] {
        popup = windowtree::findPopup(window()->contentItem(), name);
        // "opened" turns true when the opening transition is over, later than "visible". Pressing
        // a control before that could miss it, as the popup may still be moving.
        return popup && popup->property("opened").toBool();
    }, 5000);
    return opened ? QPointer<QObject>(popup) : QPointer<QObject>();
}

QPointer<QObject> TestLibraryView::openDeleteConfirmation(const QString &id)
{
    QQuickItem *menuButton = cardControl(id, QStringLiteral("menuButton"));
    // QVERIFY cannot return a value, so a failed step gives a null pointer here and the caller's
    // QVERIFY reports it.
    if (!menuButton)
        return {};
    click(menuButton);
    if (!waitForPopup(QStringLiteral("cardMenu")))
        return {};
    click(find(QStringLiteral("deleteItem")));
    return waitForPopup(QStringLiteral("confirmDialog"));
}

QStringList TestLibraryView::logLines() const
{
    // The log service is started once for the whole program, so lines of earlier tests may still
    // be in the file; callers check for a line's presence or compare counts, not the whole list.
    QStringList lines;
    for (const QString &line : QString::fromUtf8(storetest::readBytes(LogService::instance().logFilePath())).split(u'\n', Qt::SkipEmptyParts))
        lines.append(line.mid(22)); // without the "[yyyy-MM-dd HH:mm:ss] " stamp
    return lines;
}

QString TestLibraryView::noticeText() const
{
    auto *bar = window()->findChild<QQuickItem *>(QStringLiteral("noticeBar"));
    auto *label = window()->findChild<QQuickItem *>(QStringLiteral("noticeText"));
    // A hidden bar may still hold the text of an earlier notice; it counts as none.
    return bar && label && bar->isVisible() ? label->property("text").toString() : QString();
}

void TestLibraryView::addPrompts(int count)
{
    // Ids and titles run from 0 and the tags alternate: three prompts are id-0 "even", id-1 "odd"
    // and id-2 "even". The content names {text} twice and {lang} once, which gives the fill dialog
    // two fields and a repeated value to replace.
    for (int i = 0; i < count; ++i)
        m_root->store().addPrompt(makePrompt(QStringLiteral("id-%1").arg(i), QStringLiteral("Prompt %1").arg(i),
                                             {i % 2 ? QStringLiteral("odd") : QStringLiteral("even")}, false,
                                             QStringLiteral("Translate {text} into {lang}, keep {text} short")));
    // Adding is preparation: its events must not appear in the lists the tests expect.
    m_analytics->clear();
}

void TestLibraryView::newPromptFlowValidatesThenCreates()
{
    click(find(QStringLiteral("newButton")));
    QPointer<QObject> editor = waitForPopup(QStringLiteral("editorDialog"));
    QVERIFY(editor);

    // Nothing typed: both messages show, the dialog stays, nothing is sent.
    click(find(QStringLiteral("confirmButton")));
    QTRY_VERIFY(find(QStringLiteral("titleError")));
    QVERIFY(find(QStringLiteral("contentError")));
    QVERIFY(editor->property("opened").toBool());
    // eventNames() leaves out screen views; the one of the dialog turns up in records() further
    // down.
    QCOMPARE(m_analytics->eventNames(), QStringList{QStringLiteral("new_prompt_button_clicked")});

    // Typed with two spaces on either side, 11 characters; the tags differ in case and the third
    // repeats the first. What is stored is the trimmed title and the tags "ai" and "AI".
    type(QStringLiteral("titleField"), QStringLiteral("  Summary  "));
    type(QStringLiteral("contentField"), QStringLiteral("Sum up {topic}"));
    type(QStringLiteral("tagsField"), QStringLiteral("ai, AI,ai "));
    click(find(QStringLiteral("confirmButton")));
    QTRY_VERIFY(isClosed(editor));

    QCOMPARE(m_root->store().prompts().size(), 1);
    const Prompt created = m_root->store().prompts().first();
    QCOMPARE(created.title(), QStringLiteral("Summary"));
    QCOMPARE(created.tags(), (QStringList{QStringLiteral("ai"), QStringLiteral("AI")}));
    // The lengths are those of the fields as typed: 11 counts the four spaces around "Summary",
    // and "Sum up {topic}" has 14 characters, while the tags are counted after the duplicate is
    // dropped. Creating a prompt sends two events of one name, the first with properties and the
    // second without, in this order.
    const QList<Event> expected{
        Event::event(QStringLiteral("new_prompt_button_clicked")),
        Event::screenView(QStringLiteral("dialog:PromptEditorDialog")),
        Event::event(QStringLiteral("new_prompt_created"),
                     {{QStringLiteral("title_length"), 11}, {QStringLiteral("content_length"), 14}, {QStringLiteral("tags_count"), 2}}),
        Event::event(QStringLiteral("new_prompt_created")),
    };
    QCOMPARE(m_analytics->records(), expected);
    const QStringList lines = logLines();
    QVERIFY(lines.contains(QStringLiteral("INFO: Navigated to dialog:PromptEditorDialog")));
    QVERIFY(lines.contains(QStringLiteral("INFO: Popped from dialog:PromptEditorDialog")));
    QTRY_VERIFY(find(QStringLiteral("promptCard:") + created.id()));
}

void TestLibraryView::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Cancel") << QStringLiteral("cancel") << false;
    QTest::newRow("click outside") << QStringLiteral("outside") << false;
    QTest::newRow("OK") << QStringLiteral("ok") << true;
}

void TestLibraryView::deleteAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    addPrompts(2);
    QPointer<QObject> dialog = openDeleteConfirmation(QStringLiteral("id-1"));
    QVERIFY(dialog);
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Delete Prompt"));

    if (answer == QStringLiteral("cancel"))
        click(find(QStringLiteral("cancelButton")));
    else if (answer == QStringLiteral("ok"))
        click(find(QStringLiteral("confirmButton")));
    else
        clickOutside();
    QTRY_VERIFY(isClosed(dialog));
    QTRY_COMPARE(m_root->store().promptById(QStringLiteral("id-1")).has_value(), !deleted);

    // records() includes the screen views, so the menu and the confirmation stand first; a
    // deletion adds its event after them and the two ways of cancelling add nothing.
    QList<Event> expected{Event::screenView(QStringLiteral("menu:PromptCardMenu")), Event::screenView(QStringLiteral("dialog:ConfirmDialog"))};
    if (deleted)
        expected.append(Event::event(QStringLiteral("prompt_deleted"), {{QStringLiteral("prompt_id"), QStringLiteral("id-1")}}));
    QCOMPARE(m_analytics->records(), expected);
    const QStringList lines = logLines();
    // Equal counts mean that the confirmations opened so far were also logged as left, whichever
    // way they were closed. The counts may take in earlier rows, as the log goes on from test to
    // test.
    QCOMPARE(lines.count(QStringLiteral("INFO: Navigated to dialog:ConfirmDialog")), lines.count(QStringLiteral("INFO: Popped from dialog:ConfirmDialog")));
}

void TestLibraryView::deleteIsUndoneFromTheNotice_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("undo");
    QTest::newRow("English, the button") << u"en"_s << u"click"_s << u"Prompt deleted"_s << u"Undo"_s;
    QTest::newRow("Chinese, Ctrl+Z") << u"zh"_s << u"key"_s << u"已删除提示词"_s << u"撤销"_s;
    QTest::newRow("English, Tab to the button and Space") << u"en"_s << u"tab"_s << u"Prompt deleted"_s << u"Undo"_s;
}

void TestLibraryView::deleteIsUndoneFromTheNotice()
{
    QFETCH(QString, language);
    QFETCH(QString, how);
    QFETCH(QString, notice);
    QFETCH(QString, undo);
    showAt(language, QSize(1000, 700));
    addPrompts(3);
    const QList<Prompt> before = m_root->store().prompts();
    QPointer<QObject> dialog = openDeleteConfirmation(u"id-1"_s);
    QVERIFY(dialog);
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(isClosed(dialog));
    QTRY_COMPARE(noticeText(), notice);
    auto *bar = find(u"noticeBar"_s);
    QQuickItem *action = find(u"noticeAction"_s);
    QVERIFY(action);
    QCOMPARE(action->property("text").toString(), undo);
    // A screen reader hears the notice with what it offers, and the key that does it.
    QCOMPARE(QAccessible::queryAccessibleInterface(bar)->role(), QAccessible::Notification);
    QCOMPARE(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name), notice + u". "_s + undo + u" (Ctrl+Z)"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(action)->text(QAccessible::Name), undo);

    if (how == u"click") {
        click(action);
    } else if (how == u"key") {
        QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
    } else {
        // The button is in the Tab chain while it shows.
        for (int i = 0; i < 60 && !action->hasActiveFocus(); ++i)
            QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(action->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Space);
    }
    QTRY_COMPARE(m_root->store().prompts(), before);
    QTRY_VERIFY(!find(u"noticeAction"_s));
    const AnalyticsProperties id{{u"prompt_id"_s, u"id-1"_s}};
    QCOMPARE(m_analytics->events(), (QList<Event>{Event::event(u"prompt_deleted"_s, id), Event::event(u"prompt_delete_undone"_s, id)}));
    // The key does nothing more once the notice has done its part.
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_root->store().prompts(), before);
}

// A screen reader tells a notice when it shows: one that replaces another still on the bar is shown anew. The
// Undo key runs the action of the last notice until another notice replaces it, also once the bar has gone.
void TestLibraryView::noticesAreToldAndUndoOutlivesTheBar()
{
    showAt(u"en"_s, QSize(1000, 700));
    addPrompts(3);
    auto *bar = window()->findChild<QQuickItem *>(u"noticeBar"_s);
    QVERIFY(bar);
    // Each time the bar comes into sight, Qt tells assistive technology it shows.
    int shown = 0;
    connect(bar, &QQuickItem::visibleChanged, this, [bar, &shown] { shown += bar->isVisible() ? 1 : 0; });

    click(cardControl(u"id-0"_s, u"copyButton"_s));
    QTRY_COMPARE(noticeText(), u"Copied to clipboard"_s);
    QCOMPARE(shown, 1);
    click(cardControl(u"id-1"_s, u"copyButton"_s));
    QTRY_COMPARE(shown, 2);
    QVERIFY(bar->isVisible());

    const QList<Prompt> before = m_root->store().prompts();
    QPointer<QObject> dialog = openDeleteConfirmation(u"id-0"_s);
    QVERIFY(dialog);
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(isClosed(dialog));
    QTRY_COMPARE(noticeText(), u"Prompt deleted"_s);
    QCOMPARE(shown, 3);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 15000);
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(m_root->store().prompts(), before);

    // Another notice ends the key's part.
    dialog = openDeleteConfirmation(u"id-1"_s);
    QVERIFY(dialog);
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(isClosed(dialog));
    QTRY_COMPARE(noticeText(), u"Prompt deleted"_s);
    const QList<Prompt> deleted = m_root->store().prompts();
    click(cardControl(u"id-0"_s, u"copyButton"_s));
    QTRY_COMPARE(noticeText(), u"Copied to clipboard"_s);
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_root->store().prompts(), deleted);
    disconnect(bar, &QQuickItem::visibleChanged, this, nullptr);
}

// Once the bar has gone, Ctrl+Z in a text field still undoes typing there, and a change to the library since the
// notice showed ends the key's part: it never puts back what a later change has moved on from.
void TestLibraryView::undoKeyAfterTheBarLeavesTextAndLaterChanges()
{
    showAt(u"en"_s, QSize(1000, 700));
    addPrompts(3);
    auto *bar = window()->findChild<QQuickItem *>(u"noticeBar"_s);
    QVERIFY(bar);
    QPointer<QObject> dialog = openDeleteConfirmation(u"id-0"_s);
    QVERIFY(dialog);
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(isClosed(dialog));
    QTRY_COMPARE(noticeText(), u"Prompt deleted"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 15000);
    const QList<Prompt> deleted = m_root->store().prompts();

    QQuickItem *search = find(u"searchField"_s);
    search->forceActiveFocus();
    QTRY_VERIFY(search->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Z);
    QTest::keyClick(window(), Qt::Key_Z);
    QCOMPARE(search->property("text").toString(), u"zz"_s);
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(search->property("text").toString(), QString());
    QCOMPARE(m_root->store().prompts(), deleted);

    click(cardControl(u"id-1"_s, u"favoriteButton"_s));
    QTRY_VERIFY(m_root->store().promptById(u"id-1"_s)->favorite());
    const QList<Prompt> changed = m_root->store().prompts();
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(50);
    QCOMPARE(m_root->store().prompts(), changed);
}

void TestLibraryView::favouriteStaysInSyncEverywhere()
{
    addPrompts(2);
    auto *titleBarStar = find(QStringLiteral("favoritesAction"));
    QCOMPARE(titleBarStar->property("tooltip").toString(), QStringLiteral("Favorite"));

    // The star on the card changes the prompt; the star in the title bar and the chip switch one
    // filter and have to show the same state.
    click(cardControl(QStringLiteral("id-0"), QStringLiteral("favoriteButton")));
    QTRY_VERIFY(m_root->store().promptById(QStringLiteral("id-0"))->favorite());
    QTRY_COMPARE(cardControl(QStringLiteral("id-0"), QStringLiteral("favoriteButton"))->property("tooltip").toString(),
                 QStringLiteral("Undo favorite"));

    click(titleBarStar);
    QVERIFY(m_root->store().showOnlyFavorites());
    QTRY_COMPARE(titleBarStar->property("tooltip").toString(), QStringLiteral("All"));
    QTRY_VERIFY(find(QStringLiteral("favoriteChip"))->property("selected").toBool());
    QVERIFY(!find(QStringLiteral("allChip"))->property("selected").toBool());

    click(find(QStringLiteral("favoriteChip")));
    QVERIFY(!m_root->store().showOnlyFavorites());
    QTRY_COMPARE(titleBarStar->property("tooltip").toString(), QStringLiteral("Favorite"));

    // The two switches of the filter report under different names, favorites_filter_toggled from
    // the title bar and favorite_filter_toggled from the chip, with different property names. Both
    // spellings are part of what is checked.
    const QList<Event> expected{
        Event::event(QStringLiteral("prompt_favorite_toggled"), {{QStringLiteral("prompt_id"), QStringLiteral("id-0")}, {QStringLiteral("favorited"), true}}),
        Event::event(QStringLiteral("favorites_filter_toggled"), {{QStringLiteral("show_only_favorites"), true}}),
        Event::event(QStringLiteral("favorite_filter_toggled"), {{QStringLiteral("enabled"), false}}),
    };
    QCOMPARE(m_analytics->events(), expected);
}

void TestLibraryView::secondCardOfASharedIdUsesItsOwnRecord_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("copy") << QStringLiteral("copyButton");
    QTest::newRow("copy with variables") << QStringLiteral("variablesButton");
    QTest::newRow("favourite") << QStringLiteral("favoriteButton");
    QTest::newRow("edit") << QStringLiteral("editItem");
    QTest::newRow("duplicate") << QStringLiteral("duplicateItem");
    QTest::newRow("delete") << QStringLiteral("deleteItem");
}

void TestLibraryView::secondCardOfASharedIdUsesItsOwnRecord()
{
    // Two records with one id, as an import may bring them: the second card's controls hand over its own record.
    QFETCH(QString, control);
    const QString id = QStringLiteral("same");
    // The records differ where a mix-up would show: the first is already a favourite and has a
    // placeholder, the second is not one and has none. Toggling the first by mistake would report
    // favorited as false, copying it would ask for a value.
    m_root->store().addPrompt(makePrompt(id, QStringLiteral("First"), {}, true, QStringLiteral("Hello {name}")));
    m_root->store().addPrompt(makePrompt(id, QStringLiteral("Second"), {}, false, QStringLiteral("Second body")));
    m_analytics->clear();
    QQuickItem *card = nullptr;
    // Both cards carry the same object name, so find() could return either; the title picks out
    // the second. The wait is needed because cards appear some frames after their rows.
    QTRY_VERIFY((card = [&]() -> QQuickItem * {
        QList<QQuickItem *> cards;
        windowtree::collectItems(window()->contentItem(), QStringLiteral("promptCard:") + id, cards);
        for (QQuickItem *candidate : cards)
            if (candidate->isVisible() && candidate->property("title").toString() == QStringLiteral("Second"))
                return candidate;
        return nullptr;
    }()));

    // Names ending in "Item" are entries of the card's menu, which has to be open first; the
    // others are buttons on the card itself.
    if (control.endsWith(QStringLiteral("Item"))) {
        click(card->findChild<QQuickItem *>(QStringLiteral("menuButton")));
        QVERIFY(waitForPopup(QStringLiteral("cardMenu")));
        click(find(control));
    } else {
        click(card->findChild<QQuickItem *>(control));
    }

    if (control == QStringLiteral("copyButton") || control == QStringLiteral("variablesButton")) {
        // The first record's placeholder would have asked for a value; the second's text goes as it is.
        QTRY_COMPARE(m_clipboard.texts, QStringList{QStringLiteral("Second body")});
    } else if (control == QStringLiteral("favoriteButton")) {
        QCOMPARE(m_analytics->events(), QList<Event>{Event::event(QStringLiteral("prompt_favorite_toggled"),
                                                                  {{QStringLiteral("prompt_id"), id}, {QStringLiteral("favorited"), true}})});
    } else if (control == QStringLiteral("editItem")) {
        QPointer<QObject> editor = waitForPopup(QStringLiteral("editorDialog"));
        QVERIFY(editor);
        QTRY_COMPARE(find(QStringLiteral("titleField"))->property("text").toString(), QStringLiteral("Second"));
        click(find(QStringLiteral("cancelButton")));
        QTRY_VERIFY(isClosed(editor));
    } else if (control == QStringLiteral("duplicateItem")) {
        // The copy goes to the end of the store; a copy of the wrong record would be titled
        // "First".
        QTRY_COMPARE(m_root->store().prompts().size(), 3);
        QCOMPARE(m_root->store().prompts().last().title(), QStringLiteral("Second"));
    } else if (control == QStringLiteral("deleteItem")) {
        QPointer<QObject> dialog = waitForPopup(QStringLiteral("confirmDialog"));
        QVERIFY(dialog);
        const auto *request = dialog->property("request").value<QObject *>();
        QVERIFY(request);
        // The dialog's text comes from the arguments of its request, so the record's title is read
        // there.
        QCOMPARE(request->property("arguments").toMap().value(QStringLiteral("message")).toString(), QStringLiteral("Delete \"Second\"?"));
        click(find(QStringLiteral("cancelButton")));
        QTRY_VERIFY(isClosed(dialog));
    }
}

void TestLibraryView::fillDialogChecksEveryField()
{
    addPrompts(1);
    click(cardControl(QStringLiteral("id-0"), QStringLiteral("variablesButton")));
    QPointer<QObject> dialog = waitForPopup(QStringLiteral("variablesDialog"));
    QVERIFY(dialog);
    auto *textField = find(QStringLiteral("variableField:text"));
    auto *langField = find(QStringLiteral("variableField:lang"));
    QVERIFY(textField && langField);
    QVERIFY(textField->mapToScene({}).y() < langField->mapToScene({}).y()); // order of first appearance

    // The value looks like a pattern reference, an escape and a placeholder at once. "$1" and the
    // backslash must arrive in the text as typed.
    type(QStringLiteral("variableField:text"), QStringLiteral("$1 \\n {lang}"));
    click(find(QStringLiteral("confirmButton")));
    QTRY_VERIFY(find(QStringLiteral("variableError:lang")));
    // The label and the variable's name follow each other without a space.
    QCOMPARE(find(QStringLiteral("variableError:lang"))->property("text").toString(), QStringLiteral("Fill variableslang"));
    QVERIFY(!find(QStringLiteral("variableError:text")));
    QVERIFY(m_clipboard.texts.isEmpty());

    type(QStringLiteral("variableField:lang"), QStringLiteral("French"));
    click(find(QStringLiteral("confirmButton")));
    QTRY_VERIFY(isClosed(dialog));
    // The placeholders are filled one after the other: {text} first, in both places, then {lang},
    // which by now also stands inside the inserted value. That is why "French" appears three
    // times: twice through the value and once on its own.
    const QString copied = QStringLiteral("Translate $1 \\n French into French, keep $1 \\n French short");
    QTRY_COMPARE(m_clipboard.texts, QStringList{copied});
    QTRY_COMPARE(noticeText(), QStringLiteral("Variables replaced and copied"));
    QCOMPARE(m_analytics->events().last(), Event::event(QStringLiteral("prompt_variable_copied"),
                                                        {{QStringLiteral("prompt_id"), QStringLiteral("id-0")}, {QStringLiteral("content_length"), copied.size()}}));
}

void TestLibraryView::importRejectsBadJsonAndTakesGoodJson()
{
    addPrompts(2);
    // The first text is valid JSON but an object, and the import wants an array of records. The
    // second is an array with one record that has no more than an id and a title.
    const QStringList texts{QStringLiteral("{\"id\":\"x\"}"), QStringLiteral("[{\"id\":\"imported\",\"title\":\"From file\"}]")};
    const QStringList notices{QStringLiteral("Import failed: invalid JSON"), QStringLiteral("Import success")};
    for (int i = 0; i < texts.size(); ++i) {
        click(find(QStringLiteral("importAction")));
        QPointer<QObject> dialog = waitForPopup(QStringLiteral("importDialog"));
        QVERIFY(dialog);
        QCOMPARE(find(QStringLiteral("importField"))->property("text").toString(), QString()); // a fresh field each time
        type(QStringLiteral("importField"), texts[i]);
        click(find(QStringLiteral("confirmButton")));
        QTRY_VERIFY(isClosed(dialog));
        QTRY_COMPARE(noticeText(), notices[i]);
    }
    // One prompt is left of two plus one: a successful import replaces the library instead of
    // adding to it.
    QCOMPARE(m_root->store().prompts().size(), 1);
    QCOMPARE(m_root->store().prompts().first().id(), QStringLiteral("imported"));
    QCOMPARE(m_analytics->eventNames(), (QStringList{QStringLiteral("import_json_clicked"), QStringLiteral("import_json_failed"),
                                                     QStringLiteral("import_json_clicked"), QStringLiteral("import_json_completed")}));
}

// Tab and Shift+Tab move on from the import field, as from the editor's content field, and type nothing.
void TestLibraryView::tabLeavesTheImportField()
{
    click(find(u"importAction"_s));
    QPointer<QObject> dialog = waitForPopup(u"importDialog"_s);
    QVERIFY(dialog);
    QQuickItem *field = find(u"importField"_s);
    QVERIFY(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Tab);
    QTRY_VERIFY(!field->hasActiveFocus());
    QCOMPARE(field->property("text").toString(), QString());
    QTest::keyClick(window(), Qt::Key_Backtab);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Backtab);
    QTRY_VERIFY(!field->hasActiveFocus());
    QCOMPARE(field->property("text").toString(), QString());
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(isClosed(dialog));
}

void TestLibraryView::exportWithoutAFileFolder()
{
    addPrompts(1);
    // With neither folder there is no place for a file, and the export falls back to the
    // clipboard. The folders are taken away after the start, so the export has to ask for them at
    // the moment it runs.
    m_folders.downloadsFolder.reset();
    m_folders.documentsFolder.reset();
    click(find(QStringLiteral("exportAction")));
    QTRY_COMPARE(noticeText(), QStringLiteral("Exported to clipboard"));
    QCOMPARE(m_clipboard.texts.size(), 1);
    // The file path has no value, so the event carries an empty property map.
    QCOMPARE(m_analytics->events(), (QList<Event>{Event::event(QStringLiteral("export_json_clicked")),
                                                  Event::event(QStringLiteral("export_json_completed"), AnalyticsProperties{})}));
}

void TestLibraryView::pagerAndSearch()
{
    addPrompts(11);
    auto *pager = find(QStringLiteral("pagerText"));
    QCOMPARE(pager->property("text").toString(), QStringLiteral("11 items, page 1/2"));
    click(find(QStringLiteral("nextButton")));
    QTRY_COMPARE(pager->property("text").toString(), QStringLiteral("11 items, page 2/2"));
    // The focus stays on Next: the new page is told to a screen reader as a notification.
    QObject *announcer = find<QObject>(QStringLiteral("pagerAnnouncer")); // drawn nowhere, so found as an object
    QVERIFY(announcer);
    QTRY_COMPARE(announcer->property("told").toString(), QStringLiteral("11 items, page 2/2"));
    click(find(QStringLiteral("nextButton"))); // at the end: nothing
    click(find(QStringLiteral("prevButton")));
    QTRY_COMPARE(pager->property("text").toString(), QStringLiteral("11 items, page 1/2"));

    QVERIFY(!find(QStringLiteral("clearSearchButton")));
    type(QStringLiteral("searchField"), QStringLiteral("t 1"));
    QTRY_COMPARE(pager->property("text").toString(), QStringLiteral("2 items, page 1/1")); // Prompt 1, Prompt 10
    click(find(QStringLiteral("clearSearchButton")));
    QTRY_COMPARE(find(QStringLiteral("searchField"))->property("text").toString(), QString());
    QTRY_VERIFY(!find(QStringLiteral("clearSearchButton")));

    QCOMPARE(m_analytics->eventNames(), (QStringList{QStringLiteral("next_page_clicked"), QStringLiteral("previous_page_clicked"),
                                                     QStringLiteral("search_performed"), QStringLiteral("search_performed"),
                                                     QStringLiteral("search_performed"), QStringLiteral("search_cleared")}));
}

void TestLibraryView::accessiblePressActionsPress()
{
    addPrompts(11);
    const QStringList buttons{QStringLiteral("nextButton"), QStringLiteral("favoritesAction")};
    for (const QString &name : buttons) {
        QQuickItem *button = find(name);
        // The press goes through the interface a screen reader uses, without mouse or focus. Both
        // buttons need a name and a press action there.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY2(accessible, qPrintable(name));
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(name));
        QVERIFY(accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    QTRY_COMPARE(m_root->store().currentPage(), 1); // the favourites switch sent the page back
    QCOMPARE(m_analytics->eventNames(), (QStringList{QStringLiteral("next_page_clicked"), QStringLiteral("favorites_filter_toggled")}));
    QVERIFY(m_root->store().showOnlyFavorites());
}

void TestLibraryView::keyboardOnly()
{
    // Ctrl+N opens the editor with the title focused; Tab moves on; Ctrl+Enter creates.
    QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier);
    QPointer<QObject> editor = waitForPopup(QStringLiteral("editorDialog"));
    QVERIFY(editor);
    QTRY_VERIFY(find(QStringLiteral("titleField"))->hasActiveFocus());
    type(QStringLiteral("titleField"), QStringLiteral("Keys"));
    QTest::keyClick(window(), Qt::Key_Tab);
    QTRY_VERIFY(find(QStringLiteral("contentField"))->hasActiveFocus());
    // Sent straight to the window: type() would force the focus onto the field and so hide whether
    // Tab had led there.
    QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_O, QStringLiteral("o"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_K, QStringLiteral("k"), Qt::NoModifier);
    QTest::keyClick(window(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(isClosed(editor));
    QTRY_COMPARE(m_root->store().prompts().size(), 1);
    QCOMPARE(m_root->store().prompts().first().content(), QStringLiteral("ok"));

    // Esc dismisses without an event; Ctrl+F focuses the search box.
    QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier);
    editor = waitForPopup(QStringLiteral("editorDialog"));
    QVERIFY(editor);
    // Drops what opening the editor has sent, so that the empty list below speaks for Esc alone.
    m_analytics->clear();
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(isClosed(editor));
    QCOMPARE(m_analytics->events(), QList<Event>{});
    QTest::keyClick(window(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(find(QStringLiteral("searchField"))->hasActiveFocus());

    // Enter presses a focused button.
    QQuickItem *newButton = find(QStringLiteral("newButton"));
    newButton->forceActiveFocus();
    QTest::keyClick(window(), Qt::Key_Return);
    editor = waitForPopup(QStringLiteral("editorDialog"));
    QVERIFY(editor);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(isClosed(editor));
}

void TestLibraryView::languageSwitchKeepsTheStore()
{
    addPrompts(11);
    // The search matches the eleven titles whatever their case, so there is still a second page to
    // move to. The later checks see both the page and the search text survive the switch.
    m_root->library().search(QStringLiteral("prompt"));
    m_root->store().nextPage();
    PromptStore *store = &m_root->store();
    QVERIFY(m_root->localeController().setChoice(QStringLiteral("zh")));
    auto *pager = find(QStringLiteral("pagerText"));
    QTRY_COMPARE(pager->property("text").toString(), QStringLiteral("共 11 条，页码 2/2"));
    QCOMPARE(find(QStringLiteral("newButton"))->property("text").toString(), QStringLiteral("新建"));
    // The same address as before: the switch retranslates the window around the store and does not
    // replace it.
    QCOMPARE(&m_root->store(), store);
    QCOMPARE(find(QStringLiteral("searchField"))->property("text").toString(), QStringLiteral("prompt"));

    // Qt's own texts follow: the search field's context menu speaks Chinese too.
    QQuickItem *search = find(QStringLiteral("searchField"));
    QTest::mouseClick(window(), Qt::RightButton, {}, search->mapToScene(QPointF(search->width() / 2, search->height() / 2)).toPoint());
    QPointer<QObject> menu = waitForPopup(QStringLiteral("textContextMenu"));
    QVERIFY(menu);
    QStringList entries;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem *entry = nullptr;
        // The menu is a QML type without a public C++ class, so its method is called by name.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        entries.append(entry->property("text").toString());
    }
    QCOMPARE(entries, (QStringList{QStringLiteral("剪切(&T)"), QStringLiteral("复制(&C)"), QStringLiteral("粘贴(&P)"), QStringLiteral("全选")}));
}

void TestLibraryView::failedSaveAndItsEndAreShown()
{
    QVERIFY(m_root->localeController().setChoice(QStringLiteral("en")));
    // A file where the prompt file's folder belongs: the folder cannot be made, whoever runs the test.
    const QString blocker = *m_folders.applicationSupportFolder + QStringLiteral("/lumarquill");
    QVERIFY(storetest::writeBytes(blocker, "in the way"));
    const QString file = blocker + QStringLiteral("/prompts.json");
    addPrompts(1);
    QTRY_VERIFY2(noticeText().startsWith(QStringLiteral("The prompt library could not be saved: ")), qPrintable(noticeText()));
    QVERIFY2(noticeText().endsWith(QStringLiteral(" (file: ") + file + QStringLiteral("). Your changes are kept and saving is retried.")),
             qPrintable(noticeText()));

    // The next action's notice shows over it for its time; then the failure, which still holds, is back.
    QCoro::waitFor(m_root->library().copyPromptFlow(window(), m_root->store().prompts().first()));
    QTRY_COMPARE(noticeText(), QStringLiteral("Copied to clipboard"));
    QTRY_VERIFY_WITH_TIMEOUT(noticeText().startsWith(QStringLiteral("The prompt library could not be saved: ")), 8000);

    // It follows the language, and goes once saving works again, which is told in the language of the moment.
    QVERIFY(m_root->localeController().setChoice(QStringLiteral("zh")));
    QTRY_VERIFY2(noticeText().startsWith(QStringLiteral("无法保存提示词库：")), qPrintable(noticeText()));
    QVERIFY(QFile::remove(blocker));
    m_root->store().toggleFavorite(QStringLiteral("id-0"));
    QTRY_COMPARE(noticeText(), QStringLiteral("提示词库已重新保存"));
    QVERIFY(storetest::readBytes(file).contains("\"id\":\"id-0\""));
    QTRY_COMPARE_WITH_TIMEOUT(noticeText(), QString(), 8000);
}

namespace
{
// Declared ahead of its definition below because showAt() needs it first.
QRectF sceneRect(const QQuickItem *item);
}

void TestLibraryView::showAt(const QString &language, QSize size)
{
    // The saved choice (a previous test's) is read from the event loop; it must not come in after ours.
    QTRY_VERIFY(m_root->localeController().isLoaded());
    // Set up before setChoice(), so that a signal sent during the call is counted too.
    QSignalSpy stored(&m_root->localeController(), &LocaleController::changed);
    QVERIFY(m_root->localeController().setChoice(language));
    QTRY_VERIFY(!stored.isEmpty());
    QTRY_COMPARE(find(QStringLiteral("newButton"))->property("text").toString(), language == u"zh" ? QStringLiteral("新建") : QStringLiteral("New"));
    window()->resize(size);
    // The content item takes the new size when the resize has been handled; geometry measured
    // before that belongs to the old window.
    QTRY_COMPARE(window()->contentItem()->size(), QSizeF(size));
    // The title bar's last button stands inside the narrower window once the layout has followed.
    QTRY_VERIFY(sceneRect(find(QStringLiteral("importAction"))).right() <= size.width());
}

void TestLibraryView::typeKeys(const QString &text)
{
    // Unlike type() this moves no focus: the characters go to whichever item holds it, so a test
    // also proves where Tab or an error message has put it.
    for (const QChar character : text) {
        const auto key = character.isLetterOrNumber() ? Qt::Key(character.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, window(), key, QString(character), Qt::NoModifier);
    }
}

namespace
{
// The item's own geometry (a text item's bounding rectangle follows its text instead).
QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The part of an item that is drawn: its rectangle cut by every clipping item around it and by the window.
QRectF shownRect(const QQuickItem *item)
{
    // Equal to sceneRect() when the item is seen whole, empty when it is scrolled out of sight.
    // For example a field from y 90 to 130 in a clipping list that ends at 110 has 20 pixels left.
    // Items drawn on top are not taken into account.
    QRectF rect = sceneRect(item).intersected(QRectF(QPointF(0, 0), QSizeF(item->window()->size())));
    for (const QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (ancestor->clip())
            rect = rect.intersected(sceneRect(ancestor));
    }
    return rect;
}

bool isField(const QString &name)
{
    static const QStringList names{QStringLiteral("importField"), QStringLiteral("titleField"), QStringLiteral("contentField"),
                                   QStringLiteral("tagsField")};
    // The names of variable fields end in the variable, for example "variableField:lang", so these
    // are known by their beginning.
    return names.contains(name) || name.startsWith(QStringLiteral("variableField:"));
}

void collectFields(QQuickItem *item, QList<QQuickItem *> &found)
{
    // Goes through the whole tree under the item, depth first, and takes visible fields; one
    // scrolled out of view is still visible in this sense.
    if (isField(item->objectName()) && item->isVisible())
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collectFields(child, found);
}

QString rectText(const QRectF &rect)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}
}

QQuickItem *TestLibraryView::inPopup(QObject *popup, const QString &name) const
{
    // The popup's own item holds its header, body and footer; the background is one of its children.
    auto *background = popup->property("background").value<QQuickItem *>();
    if (!background || !background->parentItem())
        return nullptr;
    // Dialogs share names such as "confirmButton", so the search stays under this popup's own
    // item. The first visible match is returned, null when there is none.
    QList<QQuickItem *> found;
    windowtree::collectItems(background->parentItem(), name, found);
    for (QQuickItem *item : found) {
        if (item->isVisible())
            return item;
    }
    return nullptr;
}

// The frame lies inside the window with a margin above and below; both buttons lie inside the frame and no
// field is drawn under a button or outside the frame.
void TestLibraryView::checkDialogGeometry(QObject *dialog)
{
    QVERIFY(dialog);
    auto *background = dialog->property("background").value<QQuickItem *>();
    QVERIFY(background);
    const QRectF frame = sceneRect(background);
    const QRectF windowRect(QPointF(0, 0), QSizeF(window()->size()));
    // In a window 480 high the frame has to lie between 16 and 464.
    QVERIFY2(frame.top() >= 16 && frame.bottom() <= windowRect.bottom() - 16, qPrintable(rectText(frame)));
    QVERIFY2(windowRect.contains(frame), qPrintable(rectText(frame)));

    QList<QRectF> buttons;
    for (const QString &name : {QStringLiteral("cancelButton"), QStringLiteral("confirmButton")}) {
        QQuickItem *button = inPopup(dialog, name);
        QVERIFY2(button, qPrintable(name));
        const QRectF rect = sceneRect(button);
        QVERIFY2(frame.contains(rect), qPrintable(name + rectText(rect) + rectText(frame)));
        // The two rectangles are equal only if no clipping item and no window edge cuts into the
        // button.
        QCOMPARE(shownRect(button), rect);
        buttons.append(rect);
    }

    QList<QQuickItem *> fields;
    collectFields(background->parentItem(), fields);
    bool anyShown = false;
    for (QQuickItem *field : std::as_const(fields)) {
        // The drawn part of a field is what is tested: in a long form a field may well lie behind
        // the buttons in coordinates while the scrolling area cuts it off above them.
        const QRectF shown = shownRect(field);
        if (shown.isEmpty())
            continue;
        anyShown = true;
        QVERIFY2(frame.contains(shown), qPrintable(field->objectName() + rectText(shown) + rectText(frame)));
        for (const QRectF &button : std::as_const(buttons))
            QVERIFY2(!button.intersects(shown), qPrintable(field->objectName() + rectText(shown) + rectText(button)));
    }
    // Fields out of sight are skipped above, so a dialog that shows none of its fields would pass
    // without this. A confirmation has no fields and passes by the first half.
    QVERIFY(fields.isEmpty() || anyShown);
}

void TestLibraryView::dialogsFitTheWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("lastField");
    // The second value names the field that a walk with Tab has to reach; where it is empty the
    // walk is left out. Two languages, two sizes and four dialogs make 16 rows.
    const QList<std::pair<QString, QString>> dialogs{
        {QStringLiteral("import"), QString()},
        {QStringLiteral("variables"), QStringLiteral("variableField:var14")},
        {QStringLiteral("editor"), QStringLiteral("tagsField")},
        {QStringLiteral("confirm"), QString()},
    };
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        for (const QSize size : {QSize(640, 480), QSize(1100, 760)}) {
            for (const auto &[dialog, lastField] : dialogs) {
                const QString tag = QStringLiteral("%1 %2x%3 %4").arg(language).arg(size.width()).arg(size.height()).arg(dialog);
                QTest::newRow(qPrintable(tag)) << language << size << dialog << lastField;
            }
        }
    }
}

void TestLibraryView::dialogsFitTheWindow()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(QString, dialog);
    QFETCH(QString, lastField);
    showAt(language, size);

    QStringList placeholders;
    for (int i = 1; i <= 14; ++i)
        placeholders.append(QStringLiteral("{var%1}").arg(i));
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    // Fourteen placeholders give the fill dialog more fields than fit; the other dialogs get a
    // prompt with thirty lines of content.
    const QString content = dialog == u"variables" ? placeholders.join(u' ') : lines.join(u'\n');
    m_root->store().addPrompt(makePrompt(QStringLiteral("p"), QStringLiteral("A title long enough to wrap the confirmation's message onto a second line"),
                                         {QStringLiteral("t")}, false, content));

    QPointer<QObject> popup;
    // The local variable hides the method of the same name, hence this->.
    auto *card = this->card(QStringLiteral("p"));
    QVERIFY(card);
    if (dialog == u"import") {
        click(find(QStringLiteral("importAction")));
        popup = waitForPopup(QStringLiteral("importDialog"));
    } else if (dialog == u"variables") {
        click(card->findChild<QQuickItem *>(QStringLiteral("variablesButton")));
        popup = waitForPopup(QStringLiteral("variablesDialog"));
    } else {
        click(card->findChild<QQuickItem *>(QStringLiteral("menuButton")));
        QVERIFY(waitForPopup(QStringLiteral("cardMenu")));
        click(find(dialog == u"editor" ? QStringLiteral("editItem") : QStringLiteral("deleteItem")));
        popup = waitForPopup(dialog == u"editor" ? QStringLiteral("editorDialog") : QStringLiteral("confirmDialog"));
    }
    QVERIFY(popup);
    checkDialogGeometry(popup);
    // The checks sit in a helper, and a failure there does not end this function; the flag has to
    // be asked for.
    if (QTest::currentTestFailed())
        return;

    if (dialog == u"import") {
        // A large paste scrolls inside the field, which stays between 8 and 10 lines high; the frame holds it.
        QQuickItem *field = inPopup(popup, QStringLiteral("importField"));
        QVERIFY(field);
        const qreal lineHeight = QFontMetricsF(field->property("font").value<QFont>()).height();
        QString pasted;
        for (int i = 0; i < 300; ++i)
            pasted += QStringLiteral("{\"id\":\"%1\",\"title\":\"t\"},\n").arg(i);
        // Set in one go, as a paste would arrive; 300 records are far more than the field's ten
        // lines.
        field->setProperty("text", pasted);
        QTRY_VERIFY(shownRect(field).height() >= 8 * lineHeight);
        QVERIFY(shownRect(field).height() <= 10 * lineHeight + 24 + 1);
        // Measured again because the field may have grown with its text and pushed the frame or
        // the buttons.
        checkDialogGeometry(popup);
        if (QTest::currentTestFailed())
            return;
    }

    if (!lastField.isEmpty()) {
        // Tab reaches the last field and brings it whole into view, clear of the buttons.
        for (int i = 0; i < 20 && !inPopup(popup, lastField)->hasActiveFocus(); ++i)
            QTest::keyClick(window(), Qt::Key_Tab);
        QQuickItem *field = inPopup(popup, lastField);
        // The loop ends either with the focus on the field or after 20 presses; this tells the two
        // apart.
        QVERIFY(field->hasActiveFocus());
        QTRY_COMPARE(shownRect(field), sceneRect(field));
        checkDialogGeometry(popup);
        if (QTest::currentTestFailed())
            return;
    }

    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(isClosed(popup));
}

void TestLibraryView::manyVariablesFilledFromTheKeyboard_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("message");
    for (const QSize size : {QSize(640, 480), QSize(1100, 760)}) {
        const QString dimensions = QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
        QTest::newRow(qPrintable(QStringLiteral("en") + dimensions)) << QStringLiteral("en") << size << QStringLiteral("Fill variablesvar14");
        QTest::newRow(qPrintable(QStringLiteral("zh") + dimensions)) << QStringLiteral("zh") << size << QStringLiteral("填写变量var14");
    }
}

// Fourteen fields do not fit: Tab walks them all in view, the confirming key with the last one empty brings
// that field and its message into view, and the copy completes without the mouse.
void TestLibraryView::manyVariablesFilledFromTheKeyboard()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(QString, message);
    showAt(language, size);
    QStringList placeholders;
    QStringList values;
    for (int i = 1; i <= 14; ++i) {
        placeholders.append(QStringLiteral("{var%1}").arg(i));
        values.append(QStringLiteral("v%1").arg(i));
    }
    m_root->store().addPrompt(makePrompt(QStringLiteral("p"), QStringLiteral("Many"), {}, false, placeholders.join(u' ')));

    QQuickItem *start = cardControl(QStringLiteral("p"), QStringLiteral("variablesButton"));
    start->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Return);
    QPointer<QObject> dialog = waitForPopup(QStringLiteral("variablesDialog"));
    QVERIFY(dialog);

    const auto field = [&](int number) { return inPopup(dialog, QStringLiteral("variableField:var%1").arg(number)); };
    // Looks the field up anew and waits twice: for the focus, then for the scrolling that brings
    // the field whole into view. A failed check leaves the lambda alone, so the loop below asks
    // currentTestFailed().
    const auto checkFocusedAndShown = [&](int number) {
        QQuickItem *item = field(number);
        QVERIFY(item);
        QTRY_VERIFY2(item->hasActiveFocus(), qPrintable(QString::number(number)));
        QTRY_COMPARE(shownRect(item), sceneRect(item));
    };
    // Stops at 13 on purpose: the last field gets the focus but no value, so that confirming has
    // something to complain about.
    for (int i = 1; i <= 13; ++i) {
        checkFocusedAndShown(i);
        if (QTest::currentTestFailed())
            return;
        typeKeys(values[i - 1]);
        QTest::keyClick(window(), Qt::Key_Tab);
    }
    checkFocusedAndShown(14);
    // The way back ends at the first field. The last one is then scrolled out of sight, as checked
    // below, and the error has to bring it back.
    for (int i = 13; i >= 1; --i) {
        QTest::keyClick(window(), Qt::Key_Backtab, Qt::ShiftModifier);
        checkFocusedAndShown(i);
    }
    QVERIFY(shownRect(field(14)).isEmpty());

    // Confirmed from the first field, with the focus far from the empty one.
    QTest::keyClick(window(), Qt::Key_Return, Qt::ControlModifier);
    QQuickItem *error = nullptr;
    QTRY_VERIFY((error = inPopup(dialog, QStringLiteral("variableError:var14"))));
    QCOMPARE(error->property("text").toString(), message);
    QVERIFY(!inPopup(dialog, QStringLiteral("variableError:var1")));
    checkFocusedAndShown(14);
    QTRY_COMPARE(shownRect(error), sceneRect(error));
    QVERIFY(m_clipboard.texts.isEmpty());

    // Goes to the fourteenth field because the failed confirmation has left the focus there; plain
    // Return then confirms.
    typeKeys(values[13]);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(isClosed(dialog));
    // The placeholders were joined with spaces, so the copy reads "v1 v2" and so on to "v14".
    QTRY_COMPARE(m_clipboard.texts, QStringList{values.join(u' ')});
    QCOMPARE(m_analytics->events().last().name, QStringLiteral("prompt_variable_copied"));
}

namespace
{
// A focused control as "promptCard:<id>/<control>" inside a card, else by its own name.
QString focusName(const QQuickItem *item)
{
    // Null is given a readable name, so that a lost focus fails a comparison instead of crashing.
    if (!item)
        return QStringLiteral("(nothing)");
    // Controls have the same names from card to card; the card's name in front tells them apart,
    // for example "promptCard:id-3/copyButton".
    for (const QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (ancestor->objectName().startsWith(u"promptCard:"))
            return ancestor->objectName() + u'/' + item->objectName();
    }
    return item->objectName();
}

// With descend the search goes through the whole subtree, without it through direct children
// alone.
bool hasVisibleRing(const QQuickItem *item, bool descend)
{
    for (const QQuickItem *child : item->childItems()) {
        if (child->objectName() == u"focusRing" && child->isVisible())
            return true;
        if (descend && hasVisibleRing(child, true))
            return true;
    }
    return false;
}

// The focus ring shows in the control or, for a text inside a box, on the box around it.
bool hasShownFocusRing(const QQuickItem *item)
{
    // The parent is searched one level deep, as a full search would also find the ring of a
    // neighbouring control in the same box.
    return hasVisibleRing(item, true) || (item->parentItem() && hasVisibleRing(item->parentItem(), false));
}

// The text of the tooltip that is open in the window, if any.
QString shownToolTip(const QQuickItem *item)
{
    // The item drawn for a tooltip belongs to the tooltip as a QObject, which is why parent() is
    // asked here and not parentItem(). The class is private to Qt Quick Controls and is known by
    // its name.
    if (const QObject *owner = item->parent(); owner && owner->inherits("QQuickToolTip") && owner->property("visible").toBool())
        return owner->property("text").toString();
    for (const QQuickItem *child : item->childItems()) {
        if (QString text = shownToolTip(child); !text.isEmpty())
            return text;
    }
    return {};
}

void turnWheel(QQuickWindow *window, QPointF position, int degreesTimesEight, Qt::KeyboardModifiers modifiers)
{
    // Angles are in eighths of a degree: 120 is one notch of 15 degrees, and a negative value
    // turns down. sendEvent() delivers the event before it returns.
    QWheelEvent event(position, window->mapToGlobal(position.toPoint()), QPoint(), QPoint(0, degreesTimesEight), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &event);
}
}

void TestLibraryView::tabWalksEveryCardInSight_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << QStringLiteral("en");
    QTest::newRow("zh") << QStringLiteral("zh");
}

// A page of ten cards is far taller than the list at the window's smallest size. Tab goes from the search box
// to the tag row (one stop, whatever its number of chips) and through every control of every card, in order, to
// New; each focused control is drawn whole inside the list (or the tag row) and wears its focus ring.
void TestLibraryView::tabWalksEveryCardInSight()
{
    QFETCH(QString, language);
    showAt(language, QSize(640, 480));
    addPrompts(12);
    QTRY_VERIFY(find(QStringLiteral("promptCard:id-9")));

    // The sort control stands beside the search box, before the chips.
    QStringList expected{QStringLiteral("sortBox"), QStringLiteral("allChip")};
    for (int i = 0; i < 10; ++i) {
        for (const char *control : {"favoriteButton", "menuButton", "cardContent", "copyButton", "variablesButton"})
            expected.append(QStringLiteral("promptCard:id-%1/%2").arg(i).arg(QLatin1String(control)));
    }
    expected.append(QStringLiteral("newButton"));

    const QRectF listArea = sceneRect(find(QStringLiteral("promptList")));
    const auto checkInSight = [&](const QString &name) {
        QQuickItem *focused = window()->activeFocusItem();
        QVERIFY(focused);
        QTRY_COMPARE(shownRect(focused), sceneRect(focused));
        QVERIFY2(hasShownFocusRing(focused), qPrintable(name));
        if (name.startsWith(u"promptCard:"))
            QVERIFY2(listArea.contains(sceneRect(focused)), qPrintable(name + rectText(sceneRect(focused))));
    };

    find(QStringLiteral("searchField"))->forceActiveFocus(Qt::TabFocusReason);
    QStringList visited;
    while (visited.size() < expected.size()) {
        QTest::keyClick(window(), Qt::Key_Tab);
        visited.append(focusName(window()->activeFocusItem()));
        checkInSight(visited.last());
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(visited, expected);

    // Back from New to the last card's last control, brought into sight again from the top of the list.
    find(QStringLiteral("promptList"))->setProperty("contentY", 0);
    QTest::keyClick(window(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(window()->activeFocusItem()), QStringLiteral("promptCard:id-9/variablesButton"));
    checkInSight(QStringLiteral("promptCard:id-9/variablesButton"));
}

// A row of tags far wider than the window is one Tab stop: the arrow keys bring each chip whole into view in the
// order All, Favorite, then the tags, End and Home go to either end, Space then selects the tag of the chip seen,
// and Tab leaves the row and comes back to that chip. A vertical wheel over the row, with or without Shift, moves
// it sideways up to its ends.
void TestLibraryView::tagRowFollowsFocusAndWheel()
{
    showAt(QStringLiteral("en"), QSize(640, 480));
    QStringList tags;
    for (int i = 0; i < 16; ++i)
        tags.append(QStringLiteral("tag number %1").arg(i, 2, 10, QLatin1Char('0')));
    m_root->store().addPrompt(makePrompt(QStringLiteral("p"), QStringLiteral("Tagged"), tags, false, QStringLiteral("x")));
    m_analytics->clear();
    QQuickItem *bar = find(QStringLiteral("tagFilterBar"));
    QVERIFY(bar);
    QTRY_VERIFY(bar->property("contentWidth").toReal() > 3 * bar->width());
    // The chips come a few at a time; the row ends with the last one.
    QTRY_VERIFY(find(QStringLiteral("tagChip:") + tags.last()));
    const auto contentX = [&] { return bar->property("contentX").toReal(); };
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    const qreal end = bar->property("contentWidth").toReal() - bar->width();

    QStringList chips{QStringLiteral("allChip"), QStringLiteral("favoriteChip")};
    for (const QString &tag : std::as_const(tags))
        chips.append(QStringLiteral("tagChip:") + tag);
    // Past the sort control to the first chip.
    find(QStringLiteral("searchField"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Tab);
    QTest::keyClick(window(), Qt::Key_Tab);
    for (qsizetype i = 0; i < chips.size(); ++i) {
        if (i > 0)
            QTest::keyClick(window(), Qt::Key_Right);
        QQuickItem *chip = window()->activeFocusItem();
        QCOMPARE(focusName(chip), chips.at(i));
        QTRY_COMPARE(shownRect(chip), sceneRect(chip));
        QVERIFY2(hasShownFocusRing(chip), qPrintable(chips.at(i)));
    }
    QCOMPARE(contentX(), end);
    // Right at the last chip stays there.
    QTest::keyClick(window(), Qt::Key_Right);
    QCOMPARE(focusName(window()->activeFocusItem()), chips.last());
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_COMPARE(m_root->store().selectedTags(), QStringList{tags.last()});
    QCOMPARE(m_analytics->events(), (QList<Event>{Event::event(QStringLiteral("tag_filter_toggled"),
                                                               {{QStringLiteral("tag"), tags.last()}, {QStringLiteral("selected"), true}})}));
    QCOMPARE(focusName(window()->activeFocusItem()), chips.last());

    // Tab leaves the row for the first card, Shift+Tab comes back to the chip last focused, with its ring.
    QTest::keyClick(window(), Qt::Key_Tab);
    QCOMPARE(focusName(window()->activeFocusItem()), QStringLiteral("promptCard:p/favoriteButton"));
    QTest::keyClick(window(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(window()->activeFocusItem()), chips.last());
    QVERIFY(hasShownFocusRing(window()->activeFocusItem()));
    QTest::keyClick(window(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(window()->activeFocusItem()), QStringLiteral("sortBox"));
    QTest::keyClick(window(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(window()->activeFocusItem()), QStringLiteral("searchField"));
    QTest::keyClick(window(), Qt::Key_Tab);
    QTest::keyClick(window(), Qt::Key_Tab);

    // Home brings All, far out of view, back; Left stays there; End goes to the last chip, Left to the one before.
    QTest::keyClick(window(), Qt::Key_Home);
    QQuickItem *all = find(QStringLiteral("allChip"));
    QVERIFY(all->hasActiveFocus());
    QTRY_COMPARE(shownRect(all), sceneRect(all));
    QCOMPARE(contentX(), 0.0);
    QTest::keyClick(window(), Qt::Key_Left);
    QVERIFY(all->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_End);
    QCOMPARE(focusName(window()->activeFocusItem()), chips.last());
    QTest::keyClick(window(), Qt::Key_Left);
    QCOMPARE(focusName(window()->activeFocusItem()), chips.at(chips.size() - 2));
    // Enter presses a chip too: Favorite, reached from All.
    QTest::keyClick(window(), Qt::Key_Home);
    QTest::keyClick(window(), Qt::Key_Right);
    m_analytics->clear();
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(m_root->store().showOnlyFavorites());
    QTest::keyClick(window(), Qt::Key_Home);
    QTRY_COMPARE(contentX(), 0.0);

    // The wheel turned over a chip: down moves towards the end and up back, with Shift or without.
    const QPointF overChip = sceneRect(all).center();
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        turnWheel(window(), overChip, -120, modifiers);
        QTRY_VERIFY(contentX() > 0);
        const qreal oneTurn = contentX();
        turnWheel(window(), overChip, -120, modifiers);
        QTRY_VERIFY(contentX() > oneTurn);
        for (int i = 0; i < 2; ++i)
            turnWheel(window(), overChip, 120, modifiers);
        QTRY_COMPARE(contentX(), 0.0);
    }
    // It stops at either end. The row has grown since: the selected chip carries its check mark.
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    const qreal endWithTheMark = bar->property("contentWidth").toReal() - bar->width();
    QVERIFY(endWithTheMark > end);
    for (int i = 0; i < 200 && contentX() < endWithTheMark; ++i)
        turnWheel(window(), overChip, -120, Qt::NoModifier);
    QCOMPARE(contentX(), endWithTheMark);
    turnWheel(window(), overChip, -120, Qt::NoModifier);
    QCOMPARE(contentX(), endWithTheMark);
    QQuickItem *selected = find(QStringLiteral("tagChip:") + tags.last());
    QCOMPARE(shownRect(selected), sceneRect(selected));
    turnWheel(window(), overChip, 120 * 200, Qt::ShiftModifier);
    QTRY_COMPARE(contentX(), 0.0);
    QCOMPARE(shownRect(all), sceneRect(all));
}

void TestLibraryView::editorHintsAtBracesThatAreNoPlaceholder_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("hint");
    QTest::newRow("en") << QStringLiteral("en")
                        << QStringLiteral("{城市} is not a variable: a name uses only ASCII letters, digits, _ and -, without spaces.");
    QTest::newRow("zh") << QStringLiteral("zh") << QStringLiteral("{城市} 不是变量：变量名只能使用英文字母、数字、_ 和 -，不含空格。");
}

// Under the content field the editor names the first brace text that looks like a placeholder but is not one,
// while it is typed; a real placeholder shows no hint, and the content is saved as typed.
void TestLibraryView::editorHintsAtBracesThatAreNoPlaceholder()
{
    QFETCH(QString, language);
    QFETCH(QString, hint);
    showAt(language, QSize(1100, 760));
    click(find(QStringLiteral("newButton")));
    QVERIFY(waitForPopup(QStringLiteral("editorDialog")));
    const auto shownHint = [this] {
        QQuickItem *label = find(QStringLiteral("placeholderHint"));
        return label ? label->property("text").toString() : QString();
    };
    type(QStringLiteral("contentField"), QStringLiteral("Trip to {city}"));
    QCOMPARE(shownHint(), QString());
    type(QStringLiteral("contentField"), QStringLiteral(" and {城市}, { name }"));
    QTRY_COMPARE(shownHint(), hint);
    type(QStringLiteral("titleField"), QStringLiteral("Trip"));
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(m_root->store().prompts().size(), 1);
    QCOMPARE(m_root->store().prompts().constFirst().content(), QStringLiteral("Trip to {city} and {城市}, { name }"));
}

// A card menu opened from the keyboard and closed with Escape, or a dialog closed with Escape, gives the focus
// back to the control that opened it, and its ring shows there still; a mouse press hides it again.
void TestLibraryView::focusRingStaysWhenAMenuCloses()
{
    showAt(QStringLiteral("en"), QSize(1100, 760));
    addPrompts(2);
    QQuickItem *menuButton = cardControl(QStringLiteral("id-0"), QStringLiteral("menuButton"));
    QVERIFY(menuButton);
    menuButton->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(hasShownFocusRing(menuButton));

    QTest::keyClick(window(), Qt::Key_Return);
    QPointer<QObject> menu = waitForPopup(QStringLiteral("cardMenu"));
    QVERIFY(menu);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(isClosed(menu));
    QTRY_VERIFY(menuButton->hasActiveFocus());
    QVERIFY(hasShownFocusRing(menuButton));

    // Edit from the menu by the keyboard (opened from it, the menu starts on Edit), the editor dismissed with Escape.
    QTest::keyClick(window(), Qt::Key_Return);
    menu = waitForPopup(QStringLiteral("cardMenu"));
    QVERIFY(menu);
    QTest::keyClick(window(), Qt::Key_Return);
    QPointer<QObject> editor = waitForPopup(QStringLiteral("editorDialog"));
    QVERIFY(editor);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(isClosed(editor));
    QTRY_VERIFY(menuButton->hasActiveFocus());
    QVERIFY(hasShownFocusRing(menuButton));

    // The mouse takes over: a press elsewhere hides the ring.
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(window()->width() / 2, window()->height() - 8));
    QTRY_VERIFY(!hasShownFocusRing(menuButton));
}

// Scrolled to the last card, the list shows the next page from its first card; a favourite marked on the page
// keeps the place.
// The cards of a page are made in the window's idle time: at every moment the cards shown are the page's first
// ones, in its order, each whole and showing its own prompt.
void TestLibraryView::cardsFillThePageFromTheTop()
{
    showAt(QStringLiteral("en"), QSize(640, 480));
    addPrompts(10);
    const auto *page = qobject_cast<PromptListModel *>(m_root->store().pageModel());
    QVERIFY(page);
    QStringList pageIds;
    // The order the page model gives is what the cards on screen are compared with.
    for (const Prompt &prompt : page->prompts())
        pageIds.append(prompt.id());
    QCOMPARE(pageIds.size(), 10);

    const auto shownIds = [&] {
        // Sorted by row, so values() comes out in the order of the page however the tree is
        // walked. A card without a slot gets row -1, which no correct page has.
        QMap<int, QString> byRow;
        // A std::function, because the lambda calls itself.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName().startsWith(u"promptCard:") && item->isVisible()) {
                // card -> its loader -> the row's slot
                QQuickItem *slot = item->parentItem() ? item->parentItem()->parentItem() : nullptr;
                // a card still in the making lacks some of its texts
                const auto *copy = item->findChild<QQuickItem *>(QStringLiteral("variablesButton"));
                const auto *content = item->findChild<QQuickItem *>(QStringLiteral("cardContent"));
                const bool whole = copy && !copy->property("text").toString().isEmpty() && content
                                   && content->property("text") == item->property("content") && item->height() > 0;
                // An unfinished card is entered under a text that is no prompt's id, so it makes
                // the frame wrong.
                byRow.insert(slot ? slot->property("index").toInt() : -1,
                             whole ? item->property("promptId").toString() : QStringLiteral("part of a card"));
            }
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window()->contentItem());
        return byRow;
    };
    // Looked at before every frame, as it is about to be drawn; the first frame that shows anything but the page's
    // first cards is kept, and the comparison reports it.
    QStringList seen;
    bool wrong = false;
    const QMetaObject::Connection frames = connect(window(), &QQuickWindow::afterAnimating, this, [&] {
        if (wrong)
            return;
        const QMap<int, QString> shown = shownIds();
        // The rows shown must be 0, 1, 2 and so on without a gap: with cards in rows 0 and 2 the
        // keys differ from 0 and 1, and the extra text in front spoils the comparison below.
        QList<int> firstRows(shown.size());
        std::iota(firstRows.begin(), firstRows.end(), 0);
        seen = shown.values();
        if (shown.keys() != firstRows)
            seen.prepend(QStringLiteral("rows out of order"));
        // The cards seen have to be the first ones of the page: none at all is right, three must
        // be id-0 to id-2. Once wrong, the list is kept as it was in that frame.
        wrong = seen != pageIds.mid(0, seen.size());
    });
    // Stops at the first wrong frame or with the page complete; the comparison after it tells
    // which, and a timeout gives false.
    const bool filled = QTest::qWaitFor([&] { return wrong || seen.size() == pageIds.size(); }, 5000);
    // The connected lambda refers to local variables of this test, so it must be gone before they
    // are; this also keeps later frames from changing the list.
    disconnect(frames);
    QVERIFY(filled);
    QCOMPARE(seen, pageIds);
}

void TestLibraryView::anotherPageStartsAtTheTop()
{
    showAt(QStringLiteral("en"), QSize(640, 480));
    // Twenty prompts make two full pages, with id-10 first on the second.
    addPrompts(20);
    QQuickItem *list = find(QStringLiteral("promptList"));
    QVERIFY(card(QStringLiteral("id-9"))); // the last card of the first page
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    const auto contentY = [&] { return list->property("contentY").toReal(); };
    // The largest contentY. The last card has to be there first, or the list could still be
    // shorter than its full length.
    const qreal bottom = list->property("contentHeight").toReal() - list->height();
    QVERIFY(bottom > 0);
    list->setProperty("contentY", bottom);

    click(cardControl(QStringLiteral("id-9"), QStringLiteral("favoriteButton")));
    QTRY_VERIFY(m_root->store().promptById(QStringLiteral("id-9"))->favorite());
    // Marking a favourite changes one row and must not send the list back to the top.
    QCOMPARE(contentY(), bottom);

    click(find(QStringLiteral("nextButton")));
    QTRY_COMPARE(m_root->store().currentPage(), 2);
    QTRY_VERIFY(find(QStringLiteral("promptCard:id-10")));
    QCOMPARE(contentY(), 0.0);
}

void TestLibraryView::confirmationOpensOnItsDefaultButton_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("okText");
    for (const auto &[language, okText] : {std::pair{QStringLiteral("en"), QStringLiteral("OK")}, std::pair{QStringLiteral("zh"), QStringLiteral("确定")}}) {
        QTest::newRow(qPrintable(language + QStringLiteral(" Return"))) << language << int(Qt::Key_Return) << okText;
        QTest::newRow(qPrintable(language + QStringLiteral(" keypad Enter"))) << language << int(Qt::Key_Enter) << okText;
    }
}

// The delete confirmation opens with the focus, and its ring, on OK: Enter confirms.
void TestLibraryView::confirmationOpensOnItsDefaultButton()
{
    QFETCH(QString, language);
    QFETCH(int, key);
    QFETCH(QString, okText);
    showAt(language, QSize(1100, 760));
    addPrompts(2);
    QPointer<QObject> dialog = openDeleteConfirmation(QStringLiteral("id-1"));
    QVERIFY(dialog);
    QQuickItem *ok = inPopup(dialog, QStringLiteral("confirmButton"));
    QVERIFY(ok);
    QCOMPARE(ok->property("text").toString(), okText);
    QTRY_VERIFY(ok->hasActiveFocus());
    QVERIFY(hasShownFocusRing(ok));

    // The Enter key of a keypad arrives with KeypadModifier, so it is sent the same way here.
    QTest::keyClick(window(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QTRY_VERIFY(isClosed(dialog));
    QVERIFY(!m_root->store().promptById(QStringLiteral("id-1")));
    // events() leaves out the screen views of menu and dialog: the single event is the deletion.
    QCOMPARE(m_analytics->events(), (QList<Event>{Event::event(QStringLiteral("prompt_deleted"), {{QStringLiteral("prompt_id"), QStringLiteral("id-1")}})}));
}

void TestLibraryView::cutTitleIsToldWhole_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << QStringLiteral("Weekly summary") << false;
    QTest::newRow("long") << QStringLiteral("A weekly summary of everything the team shipped, reviewed, postponed and argued about, with links")
                          << true;
    QTest::newRow("long Chinese") << QStringLiteral("每周总结：团队本周完成、审阅、推迟以及讨论过的所有事项，并附上相关链接和后续安排，供大家参考") << true;
}

// A title cut with an ellipsis shows whole in a tooltip on the pointer and as its accessible description; a
// title shown whole needs neither.
void TestLibraryView::cutTitleIsToldWhole()
{
    QFETCH(QString, title);
    QFETCH(bool, cut);
    showAt(QStringLiteral("en"), QSize(640, 480));
    m_root->store().addPrompt(makePrompt(QStringLiteral("p"), title, {}, false, QStringLiteral("x")));
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = find(QStringLiteral("promptCard:p"))));
    auto *label = card->findChild<QQuickItem *>(QStringLiteral("cardTitle"));
    QVERIFY(label);
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    // Whether a title is cut depends on the width of 640 set above; this confirms that the row
    // tests the case it is named for.
    QCOMPARE(label->property("truncated").toBool(), cut);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), title);
    // The name holds the full title in both cases; the description repeats it only where the drawn
    // text is cut.
    QCOMPARE(accessible->text(QAccessible::Description), cut ? title : QString());

    // From the content below onto the title, so that the pointer does arrive there.
    QTest::mouseMove(window(), (sceneRect(label).center() + QPointF(0, 60)).toPoint());
    QTest::mouseMove(window(), sceneRect(label).center().toPoint());
    if (cut) {
        QTRY_COMPARE(shownToolTip(window()->contentItem()), title);
    } else {
        QTest::qWait(1000); // past the tooltip's delay
        QCOMPARE(shownToolTip(window()->contentItem()), QString());
    }
}

// The card's content keeps its line height of 1.35 when the card shows it first and when it is bound to a changed
// prompt.
void TestLibraryView::contentLinesStandApart()
{
    const QStringList contents{QStringLiteral("first line\nsecond line\nthird line"), QStringLiteral("one\ntwo\nthree\nfour\nfive")};
    for (const QString &content : contents) {
        const Prompt prompt = makePrompt(QStringLiteral("p"), QStringLiteral("Lines"), {}, false, content);
        if (content == contents.first())
            m_root->store().addPrompt(prompt);
        else
            m_root->store().updatePrompt(prompt);
        QQuickItem *text = nullptr;
        QTRY_VERIFY((text = find(QStringLiteral("cardContent"))) && text->property("text").toString() == content);
        QVERIFY(QQuickTest::qWaitForPolish(window()));
        const qreal lines = content.count(u'\n') + 1;
        // A plain line is the font's line spacing: its height and, in fonts that have it (Windows' do), its leading.
        const qreal plain = lines * QFontMetricsF(text->property("font").value<QFont>()).lineSpacing();
        QVERIFY2(text->implicitHeight() > 1.25 * plain && text->implicitHeight() < 1.5 * plain,
                 qPrintable(QStringLiteral("%1 against %2 for plain lines").arg(text->implicitHeight()).arg(plain)));
    }
}

// A card shown again after its prompt's tags change has one chip per tag, in the prompt's order, whether the tags
// grow, shrink, are renamed or are gone.
void TestLibraryView::cardTagsFollowTheirPrompt()
{
    // Each list follows the one before on the same prompt: two tags, one, three, the same three
    // turned round, none, and one again. The turned list finds chips that are reused without being
    // put in order.
    const QList<QStringList> tagLists{{QStringLiteral("a"), QStringLiteral("b")},
                                      {QStringLiteral("c")},
                                      {QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")},
                                      {QStringLiteral("f"), QStringLiteral("e"), QStringLiteral("d")},
                                      {},
                                      {QStringLiteral("写作")}};
    const auto shownTags = [&] {
        QStringList shown;
        if (QQuickItem *card = find(QStringLiteral("promptCard:p"))) {
            QList<QQuickItem *> chips;
            windowtree::collectItems(card, QStringLiteral("cardTag"), chips);
            // A card may keep chips it has no use for at the moment; the hidden ones do not count.
            chips.removeIf([](const QQuickItem *chip) { return !chip->isVisible(); });
            // Chips may wrap onto further lines, so they are read by y and then by x, whatever
            // their order in the tree.
            std::sort(chips.begin(), chips.end(), [](QQuickItem *a, QQuickItem *b) {
                return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
            });
            for (const QQuickItem *chip : std::as_const(chips))
                shown.append(chip->property("text").toString());
        }
        return shown;
    };
    for (const QStringList &tags : tagLists) {
        const Prompt prompt = makePrompt(QStringLiteral("p"), QStringLiteral("Tagged"), tags);
        if (tags == tagLists.first())
            m_root->store().addPrompt(prompt);
        else
            m_root->store().updatePrompt(prompt);
        QVERIFY(QQuickTest::qWaitForPolish(window()));
        QTRY_COMPARE(shownTags(), tags);
    }
}

// Opened with Return, a card's menu has its first entry focused: Return chooses it, as a screen reader says.
void TestLibraryView::menuOpenedFromTheKeyboardStartsOnItsFirstEntry()
{
    showAt(u"en"_s, QSize(900, 700));
    addPrompts(1);
    QQuickItem *menuButton = cardControl(u"id-0"_s, u"menuButton"_s);
    QVERIFY(menuButton);
    menuButton->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Tab);
    QTest::keyClick(window(), Qt::Key_Backtab);
    QTRY_VERIFY(menuButton->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Return);
    QPointer<QObject> menu = waitForPopup(u"cardMenu"_s);
    QVERIFY(menu);
    QTRY_COMPARE(menu->property("currentIndex").toInt(), 0);
    QTRY_VERIFY(find(u"editItem"_s) && find(u"editItem"_s)->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Return);
    QPointer<QObject> editor = waitForPopup(u"editorDialog"_s);
    QVERIFY(editor);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(isClosed(editor));
}

void TestLibraryView::menusShowWholeEntriesAndAnswerTheKeyboard_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("textMenu");
    QTest::addColumn<QStringList>("shown");
    // Presses of Down needed to reach the entry that Return is to choose.
    QTest::addColumn<int>("downPresses");

    // The card menu's third entry asks to delete.
    QTest::newRow("card menu") << QStringLiteral("en") << false
                               << QStringList{QStringLiteral("Edit"), QStringLiteral("Duplicate as new"), QStringLiteral("Delete")} << 3;
    QTest::newRow("card menu, Chinese") << QStringLiteral("zh") << false
                                        << QStringList{QStringLiteral("编辑"), QStringLiteral("复制为新项"), QStringLiteral("删除")} << 3;
    // The content cannot be changed and nothing is selected: only Copy (unavailable) and Select All show, and the
    // first entry the keyboard reaches is Select All.
    QTest::newRow("text menu of a card") << QStringLiteral("en") << true
                                         << QStringList{QStringLiteral("&Copy"), QStringLiteral("Select All")} << 1;
    QTest::newRow("text menu of a card, Chinese") << QStringLiteral("zh") << true
                                                  << QStringList{QStringLiteral("复制(&C)"), QStringLiteral("全选")} << 1;
}

// A menu is as wide as its widest entry, shows each entry whole and only the entries that apply, and the arrow
// keys and Return choose from it.
void TestLibraryView::menusShowWholeEntriesAndAnswerTheKeyboard()
{
    QFETCH(QString, language);
    QFETCH(bool, textMenu);
    QFETCH(QStringList, shown);
    QFETCH(int, downPresses);
    showAt(language, QSize(900, 700));
    const QString content = QStringLiteral("Weekly summary of {topic}");
    m_root->store().addPrompt(makePrompt(QStringLiteral("p"), QStringLiteral("Weekly"), {}, false, content));
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = find(QStringLiteral("promptCard:p"))));
    auto *contentText = card->findChild<QQuickItem *>(QStringLiteral("cardContent"));
    QVERIFY(contentText);

    QPointer<QObject> menu;
    if (textMenu) {
        QVERIFY(QQuickTest::qWaitForPolish(window()));
        QTest::mouseClick(window(), Qt::RightButton, {}, sceneRect(contentText).center().toPoint());
        menu = waitForPopup(QStringLiteral("textContextMenu"));
    } else {
        click(card->findChild<QQuickItem *>(QStringLiteral("menuButton")));
        menu = waitForPopup(QStringLiteral("cardMenu"));
    }
    QVERIFY(menu);
    QVERIFY(QQuickTest::qWaitForPolish(window()));

    const auto *panel = qvariant_cast<QQuickItem *>(menu->property("contentItem"));
    QVERIFY(panel);
    QStringList entries;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        QVERIFY(entry);
        // count and itemAt() also cover entries that do not apply; they are hidden or have no
        // height and are left out of the comparison.
        if (!entry->isVisible() || entry->height() <= 0)
            continue;
        const QString text = entry->property("text").toString();
        entries.append(text);
        const auto *label = qvariant_cast<QQuickItem *>(entry->property("contentItem"));
        QVERIFY(label);
        // implicitWidth is what the text needs, so a narrower label would be cut.
        QVERIFY2(label->width() >= label->implicitWidth(), qPrintable(text + QStringLiteral(" is cut short")));
        QVERIFY2(sceneRect(panel).contains(sceneRect(entry)), qPrintable(text + QStringLiteral(" reaches out of its menu")));
    }
    QCOMPARE(entries, shown);
    QVERIFY(QRectF(QPointF(0, 0), QSizeF(window()->size())).contains(sceneRect(panel)));
    // The menu's own surface is drawn under its entries, whatever the renderer (the software one here).
    const auto *surface = qvariant_cast<QQuickItem *>(menu->property("background"));
    QVERIFY(surface);
    const QColor surfaceColor = surface->property("color").value<QColor>();
    // Entries cover part of the surface, so more than half of its pixels in the colour is enough.
    QTRY_VERIFY2(windowpixels::shareOfColor(window()->grabWindow(), sceneRect(surface), surfaceColor) > 0.5, "the menu's surface is not drawn");

    for (int i = 0; i < downPresses; ++i)
        QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(isClosed(menu));
    if (textMenu) {
        // Select All has marked the whole content, and the selection outlives the menu.
        QTRY_COMPARE(contentText->property("selectedText").toString(), content);
    } else {
        QPointer<QObject> confirmation = waitForPopup(QStringLiteral("confirmDialog"));
        QVERIFY(confirmation);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(isClosed(confirmation));
        // Escape leaves the prompt alone, so its card is still there; this-> reaches the method
        // behind the local variable card.
        QVERIFY(this->card(QStringLiteral("p")));
    }
}

QTEST_MAIN(TestLibraryView)
#include "tst_libraryview.moc"
