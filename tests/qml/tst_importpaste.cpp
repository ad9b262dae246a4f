// The import dialog in the real window with a whole library pasted into it: a paste too long for the field to
// lay out is held and summarised instead, the window goes on answering, and Import replaces the library as
// with any paste (kept copy and Undo included); short pastes stay in the field as typed text.
#include "approot.h"

#include "l10n/localecontroller.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "store/promptdocument.h"
#include "store/promptstore.h"
#include "storetesthelpers.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

#include "windowtree.h"
#ifdef Q_OS_LINUX
#include "../e2e/xvfbdisplay.h"
#endif

// Drives the import dialog through synthetic mouse and key events in a window that init() builds
// on a fresh temporary folder, then reads the results back from the store, the notice bar, the
// folder of kept copies and the recorded analytics events. A test puts text on the system
// clipboard or selection, calls openDialog(), pastes, waits for importSummary or importField to
// show, and clicks confirmButton. Input and expected results both come from exported(), so the
// whole list of prompts can be compared after an import. openDialog() has to come before
// pasteWith(), because the key paste goes to whatever item has the focus.
Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
using namespace Qt::StringLiterals;
using storetest::makePrompt;

namespace
{
// An export of count prompts whose contents make it count * about 1,200 characters long.
QList<Prompt> exported(int count)
{
    // The contents depend on i alone, and middleButtonPastesTheSelection() relies on that when it
    // calls this again for its expected list. The template is 29 characters, so 40 repeats give
    // 1,160 and the number follows; 300 records hold over 348,000 characters before any JSON
    // around them.
    QList<Prompt> prompts;
    for (int i = 0; i < count; ++i)
        prompts.append(makePrompt(u"big-%1"_s.arg(i), u"Imported %1"_s.arg(i), { u"bulk"_s }, i % 7 == 0,
            u"Rewrite {text} for {reader}. "_s.repeated(40) + QString::number(i)));
    return prompts;
}

QString exportText(const QList<Prompt> &prompts)
{
    // The bytes are decoded first, so size() on the result counts UTF-16 units rather than bytes.
    // The expected summaries are built from that size.
    return QString::fromUtf8(promptdocument::encode(prompts));
}
}

class TestImportPaste : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test runs a slot with the _data suffix first and then calls the test of the same name
    // once for each row.
    void longPasteIsSummarisedAndImported_data();
    void longPasteIsSummarisedAndImported();
    void shortPasteStaysInTheField();
    void clearingGivesTheFieldBack();
    void clearingKeepsWhatWasTyped();
    void middleButtonPastesTheSelection_data();
    void middleButtonPastesTheSelection();
    void invalidLongPasteChangesNothing();
    void pasteOnTheSummaryTakesItsPlace();

private:
    void choose(const QString &language);
    // Usable only between start-up in init() and the reset in cleanup(), as it reads the root
    // objects of m_root's engine.
    [[nodiscard]] QQuickWindow *window() const;
    // Null when no visible item has the name, which is how the tests check that the summary or the
    // field is hidden.
    [[nodiscard]] QQuickItem *find(const QString &name) const;
    void click(QQuickItem *item);
    [[nodiscard]] QPointer<QObject> openDialog();
    void pasteWith(const QString &how);
    // Empty when the notice bar is hidden, so an empty result also serves to check that no notice
    // was shown.
    [[nodiscard]] QString noticeText() const;
    void addPrompts(int count);
    // Where the copies kept before an import go: beside the prompt file.
    [[nodiscard]] QString historyFolder() const { return *m_folders.applicationSupportFolder + u"/lumarquill/history"_s; }
    [[nodiscard]] QStringList keptBeforeImport() const;

    // Replaced in init() and not in cleanup(), so the folder is still there while m_root is being
    // taken down.
    std::unique_ptr<QTemporaryDir> m_dir;
    storetest::TestFolders m_folders;
    // Handed to AppRoot through its options. The pastes in these tests come from
    // QGuiApplication::clipboard() instead, which is a separate thing and is cleared in cleanup().
    storetest::TestClipboard m_clipboard;
    // AppRoot is given raw pointers to m_folders and m_clipboard. They are declared above it and
    // so are destroyed after it.
    std::unique_ptr<AppRoot> m_root;
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
};

void TestImportPaste::initTestCase()
{
    // Qt Quick Controls takes its style when the QML is first loaded, so this has to run before
    // the first AppRoot is built.
    QQuickStyle::setStyle(u"Material"_s);
    Platform::instance().registerSystemFacilities();
    LogService::instance().init();
    QVERIFY(LogService::instance().isInitialized());
}

void TestImportPaste::init()
{
    // Assigning a new folder deletes the one of the previous test, whose AppRoot is already gone
    // by then.
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + u"/data"_s;
    m_folders.documentsFolder = m_dir->path() + u"/Documents"_s;
    m_folders.downloadsFolder = m_dir->path() + u"/Downloads"_s;
    m_clipboard = {};
    // Exact lists of event names are compared later, so the recorder is emptied at the end of
    // init() to drop whatever start-up and the language choice recorded.
    m_analytics = RecordingAnalyticsClient::install();
    m_root = std::make_unique<AppRoot>(AppRoot::Options { .clipboard = &m_clipboard, .folders = &m_folders });
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    // The tests compare whole lists of prompts, so the store has to be loaded before they add to
    // it.
    QTRY_VERIFY(m_root->store().isLoaded());
    QTRY_VERIFY(m_root->localeController().isLoaded());
    choose(u"en"_s); // a previous test's choice is saved
    m_analytics->clear();
}

void TestImportPaste::choose(const QString &language)
{
    // The spy is connected before the choice is made, so a signal sent during the call counts as
    // well as a later one. The English rows choose the language that init() already chose, so
    // changed has to come for an unchanged choice too.
    QSignalSpy chosen(&m_root->localeController(), &LocaleController::changed);
    QVERIFY(m_root->localeController().setChoice(language));
    QTRY_VERIFY(!chosen.isEmpty());
    // The signal alone does not show that the window has new texts, so a button's label is awaited
    // as well.
    QTRY_COMPARE(find(u"newButton"_s)->property("text").toString(), language == u"zh" ? u"新建"_s : u"New"_s);
}

void TestImportPaste::cleanup()
{
    // The window goes first, and then the system clipboard is emptied so that the next test does
    // not start with this one's text.
    m_root.reset();
    QGuiApplication::clipboard()->clear();
}

QQuickWindow *TestImportPaste::window() const
{
    return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().constFirst());
}

QQuickItem *TestImportPaste::find(const QString &name) const
{
    return windowtree::findVisible(window()->contentItem(), name);
}

void TestImportPaste::click(QQuickItem *item)
{
    // A failed check in this helper marks the test as failed but returns only from the helper.
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    // Layouts settle their positions while polishing, so the point to click is worked out only
    // after that. An item of 100 by 40 is clicked at 50, 20 in its own coordinates, mapped to the
    // scene.
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    QTest::mouseClick(window(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

QPointer<QObject> TestImportPaste::openDialog()
{
    click(find(u"importAction"_s));
    QObject *popup = nullptr;
    // QVERIFY cannot be used in a function that returns a value, so failures are reported as a
    // null pointer and each caller checks the result.
    const bool opened = QTest::qWaitFor(
        [&] {
            popup = windowtree::findPopup(window()->contentItem(), u"importDialog"_s);
            return popup && popup->property("opened").toBool();
        },
        5000);
    QQuickItem *field = find(u"importField"_s);
    // An open popup is not enough: a key paste sent before the field has the focus would go
    // elsewhere.
    if (!opened || !field || !QTest::qWaitFor([field] { return field->hasActiveFocus(); }, 5000))
        return {};
    // Returned as a QPointer, which turns null when the dialog is destroyed; the tests wait for
    // that after Import.
    return popup;
}

// Pastes the clipboard into the focused field with its keys or its context menu.
void TestImportPaste::pasteWith(const QString &how)
{
    // A value other than "keys" takes the way through the context menu.
    if (how == u"keys") {
        QTest::keyClick(window(), Qt::Key_V, Qt::ControlModifier);
        return;
    }
    QQuickItem *field = find(u"importField"_s);
    QVERIFY(field);
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    QTest::mouseClick(window(), Qt::RightButton, {}, field->mapToScene(QPointF(field->width() / 2, 20)).toPoint());
    QObject *menu = nullptr;
    // The search is repeated inside the wait because the menu may not exist yet just after the
    // click.
    QTRY_VERIFY((menu = windowtree::findPopup(window()->contentItem(), u"textContextMenu"_s)) && menu->property("opened").toBool());
    QQuickItem *paste = nullptr;
    for (int i = 0; i < menu->property("count").toInt() && !paste; ++i) {
        QQuickItem *entry = nullptr;
        // The menu is known here only as a QObject, so its itemAt is called by name; entry stays
        // null if the call gives nothing.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        // A mnemonic mark is taken out before comparing, so "&Paste" matches. The label is looked
        // for in English, which is why the "menu" row runs in English. If no entry matches,
        // click() fails on the null item.
        if (entry && entry->property("text").toString().remove(u'&').startsWith(u"Paste"_s))
            paste = entry;
    }
    click(paste);
}

QString TestImportPaste::noticeText() const
{
    // Looked up with findChild rather than find(), so a hidden bar is found too and its visibility
    // is tested here.
    auto *bar = window()->findChild<QQuickItem *>(u"noticeBar"_s);
    auto *label = window()->findChild<QQuickItem *>(u"noticeText"_s);
    return bar && label && bar->isVisible() ? label->property("text").toString() : QString();
}

void TestImportPaste::addPrompts(int count)
{
    for (int i = 0; i < count; ++i)
        m_root->store().addPrompt(makePrompt(u"id-%1"_s.arg(i), u"Prompt %1"_s.arg(i), { u"mine"_s }, false, u"Body %1"_s.arg(i)));
    // Whatever adding the prompts recorded is dropped, so the later event lists hold the import's
    // events alone.
    m_analytics->clear();
}

QStringList TestImportPaste::keptBeforeImport() const
{
    // A folder that does not exist yet gives an empty list, so this can be asked before any copy
    // was kept.
    return QDir(historyFolder()).entryList({ u"prompts.before-import-*.json"_s }, QDir::Files);
}

void TestImportPaste::longPasteIsSummarisedAndImported_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("summary");
    // Worked out from the generator rather than written down, so the rows follow a change of the
    // export format. QString::number puts no group separators in, so the dialog has to show plain
    // digits.
    const qsizetype length = exportText(exported(300)).size();
    const QString english = QString::number(length) + u" characters pasted, too long to show here."_s;
    QTest::newRow("keys") << u"en"_s << u"keys"_s << english;
    QTest::newRow("menu") << u"en"_s << u"menu"_s << english;
    QTest::newRow("chinese") << u"zh"_s << u"keys"_s << u"已粘贴 "_s + QString::number(length) + u" 个字符，内容过长，不在此显示。"_s;
}

void TestImportPaste::longPasteIsSummarisedAndImported()
{
    QFETCH(QString, language);
    QFETCH(QString, how);
    QFETCH(QString, summary);
    choose(language);
    addPrompts(2);
    const QList<Prompt> before = m_root->store().prompts();
    const QList<Prompt> imported = exported(300);
    QGuiApplication::clipboard()->setText(exportText(imported));

    QPointer<QObject> dialog = openDialog();
    QVERIFY(dialog);
    QQuickItem *field = find(u"importField"_s);
    int ticks = 0;
    QTimer ticking;
    connect(&ticking, &QTimer::timeout, this, [&] { ++ticks; });
    // A timer of 0 ms fires whenever the event loop comes round, so ticks counts how often the
    // window's thread got back to its events.
    ticking.start(0);
    pasteWith(how);
    // The field never takes the text in: its summary shows in its place, and the window goes on with its events.
    const int ticksAtPaste = ticks;
    QQuickItem *shown = nullptr;
    QTRY_VERIFY((shown = find(u"importSummary"_s)));
    QVERIFY(!field->isVisible());
    // The pointer taken before the paste still leads to the hidden field, and its length of 0
    // shows that the text was not merely hidden in it.
    QCOMPARE(field->property("length").toInt(), 0);
    QCOMPARE(find(u"importSummaryText"_s)->property("text").toString(), summary);
    // The focus has to move to the summary, since Delete and a further Ctrl+V are handled there.
    QVERIFY(shown->hasActiveFocus());
    // A screen reader has to be told the same sentence that is shown.
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(told);
    QCOMPARE(told->text(QAccessible::Name), summary);
    // With 5 ticks at the paste this needs 8, so the loop must have come round at least three more
    // times.
    QTRY_VERIFY(ticks > ticksAtPaste + 2);

    click(find(u"confirmButton"_s));
    QTRY_VERIFY(!dialog); // closed and gone
    const QString success = language == u"zh" ? u"导入成功"_s : u"Import success"_s;
    QTRY_COMPARE(noticeText(), success);
    // Content and order both have to match, and the two prompts from before are replaced, not
    // added to.
    QCOMPARE(m_root->store().prompts(), imported);
    QCOMPARE(m_root->store().currentPage(), 1);
    const QStringList kept = keptBeforeImport();
    QCOMPARE(kept.size(), 1);
    // The one copy kept has to equal the encoded old library byte for byte, so it is a complete
    // export in itself.
    const QByteArray keptBytes = storetest::readBytes(historyFolder() + u'/' + kept.first());
    QCOMPARE(keptBytes, promptdocument::encode(before));
    QCOMPARE(m_analytics->eventNames(), (QStringList { u"import_json_clicked"_s, u"import_json_completed"_s }));

    QQuickItem *undo = find(u"noticeAction"_s);
    QVERIFY(undo);
    click(undo);
    QTRY_COMPARE(m_root->store().prompts(), before);
}

void TestImportPaste::shortPasteStaysInTheField()
{
    // The record has only an id and a title, and that is enough for an import.
    const QString text = u"[{\"id\":\"short\",\"title\":\"Short one\"}]"_s;
    QGuiApplication::clipboard()->setText(text);
    QPointer<QObject> dialog = openDialog();
    QVERIFY(dialog);
    pasteWith(u"keys"_s);
    QQuickItem *field = find(u"importField"_s);
    QTRY_COMPARE(field->property("text").toString(), text);
    QVERIFY(!find(u"importSummary"_s));
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE(noticeText(), u"Import success"_s);
    QCOMPARE(m_root->store().prompts().size(), 1);
    QCOMPARE(m_root->store().prompts().first().id(), u"short"_s);
}

// The summary's Clear button, or Delete on the summary, gives back an empty field; what is imported then is what
// the field holds.
void TestImportPaste::clearingGivesTheFieldBack()
{
    addPrompts(2);
    const QList<Prompt> before = m_root->store().prompts();
    QGuiApplication::clipboard()->setText(exportText(exported(300)));
    QPointer<QObject> dialog = openDialog();
    QVERIFY(dialog);
    // The first round clears with the button, the second with Delete. The second paste needs the
    // focus back in the field, which the end of the first round waits for.
    for (const bool byKey : { false, true }) {
        pasteWith(u"keys"_s);
        QTRY_VERIFY(find(u"importSummary"_s));
        if (byKey)
            QTest::keyClick(window(), Qt::Key_Delete);
        else
            click(find(u"clearPasted"_s));
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = find(u"importField"_s)));
        QVERIFY(!find(u"importSummary"_s));
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("length").toInt(), 0);
    }
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(!dialog); // closed and gone
    // An empty field imports nothing.
    QTest::qWait(100);
    // Nothing signals that an import did not happen, so the test gives it 100 ms before checking
    // that the store is unchanged.
    QCOMPARE(m_root->store().prompts(), before);
    QCOMPARE(noticeText(), QString());
    // Neither a completed nor a failed event follows the click.
    QCOMPARE(m_analytics->eventNames(), QStringList { u"import_json_clicked"_s });
}

// Text already in the field goes into what is held around the paste, and comes back when the paste is cleared.
void TestImportPaste::clearingKeepsWhatWasTyped()
{
    QGuiApplication::clipboard()->setText(exportText(exported(300)));
    QPointer<QObject> dialog = openDialog();
    QVERIFY(dialog);
    QQuickItem *field = find(u"importField"_s);
    field->setProperty("text", u"[{\"id\":\"typed\"}]"_s);
    // The cursor stands between "[" and "{", so the paste falls in the middle of the typed text.
    // Clearing has to join the two parts again and put the cursor back at 1.
    field->setProperty("cursorPosition", 1);
    pasteWith(u"keys"_s);
    QTRY_VERIFY(find(u"importSummary"_s));
    click(find(u"clearPasted"_s));
    QTRY_VERIFY((field = find(u"importField"_s)));
    QCOMPARE(field->property("text").toString(), u"[{\"id\":\"typed\"}]"_s);
    QCOMPARE(field->property("cursorPosition").toInt(), 1);
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE(noticeText(), u"Import success"_s);
    QCOMPARE(m_root->store().prompts().size(), 1);
    QCOMPARE(m_root->store().prompts().first().id(), u"typed"_s);
}

// The middle button's paste of the X11 selection goes the same way as the clipboard's: a long one is held, a
// short one goes into the field where it was clicked.
void TestImportPaste::middleButtonPastesTheSelection_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("held");
    // One record is a little over 1,160 characters and 300 are over 348,000, so the limit for
    // holding a paste has to lie between the two.
    QTest::newRow("long") << 300 << true;
    QTest::newRow("short") << 1 << false;
}

void TestImportPaste::middleButtonPastesTheSelection()
{
    QFETCH(int, records);
    QFETCH(bool, held);
    // Only some platforms have a selection; main() tries to start an X server on Linux so that
    // this test can run.
    if (!QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this display has no X11 selection");
    const QString selected = exportText(exported(records));
    QPointer<QObject> dialog = openDialog();
    QVERIFY(dialog);
    QGuiApplication::clipboard()->setText(selected, QClipboard::Selection);
    // The selection is read back before the click, so the text that will be pasted is known to be
    // in place.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), selected);
    QQuickItem *field = find(u"importField"_s);
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    QTest::mouseClick(window(), Qt::MiddleButton, {}, field->mapToScene(QPointF(field->width() / 2, 20)).toPoint());
    if (held) {
        QTRY_VERIFY(find(u"importSummary"_s));
        QCOMPARE(find(u"importSummaryText"_s)->property("text").toString(),
            QString::number(selected.size()) + u" characters pasted, too long to show here."_s);
        QCOMPARE(field->property("length").toInt(), 0);
    } else {
        QTRY_COMPARE(field->property("text").toString(), selected);
        QVERIFY(!find(u"importSummary"_s));
    }
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE(noticeText(), u"Import success"_s);
    QCOMPARE(m_root->store().prompts(), exported(records));
}

void TestImportPaste::invalidLongPasteChangesNothing()
{
    addPrompts(2);
    const QList<Prompt> before = m_root->store().prompts();
    // A whole export but for one record without its id.
    QString text = exportText(exported(300));
    // The pattern fits an export without spaces in which another member follows the id. If that
    // format changes, nothing is found and the check below stops the test before it imports a
    // valid text.
    const qsizetype id = text.indexOf(u"\"id\":\"big-150\","_s);
    QVERIFY(id > 0);
    // Takes out 15 characters, comma included, so the JSON stays well formed and only record 150
    // is wrong.
    text.remove(id, QStringLiteral("\"id\":\"big-150\",").size());
    QGuiApplication::clipboard()->setText(text);
    QPointer<QObject> dialog = openDialog();
    QVERIFY(dialog);
    pasteWith(u"keys"_s);
    QTRY_VERIFY(find(u"importSummary"_s));
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE(noticeText(), u"Import failed: invalid JSON"_s);
    QCOMPARE(m_root->store().prompts(), before);
    // The copy is made only for an import that goes through. One bad record out of 300 rejects the
    // whole paste, with no partial import and no copy.
    QVERIFY(keptBeforeImport().isEmpty());
    QCOMPARE(m_analytics->eventNames(), (QStringList { u"import_json_clicked"_s, u"import_json_failed"_s }));
}

// A paste while the summary has the focus replaces what was held: a long one is summarised in its turn, a short
// one goes into the field; the import takes the last.
void TestImportPaste::pasteOnTheSummaryTakesItsPlace()
{
    // A different count gives a different length, so the summary's number tells which paste is
    // held.
    const QString longer = exportText(exported(400));
    QGuiApplication::clipboard()->setText(exportText(exported(300)));
    QPointer<QObject> dialog = openDialog();
    QVERIFY(dialog);
    pasteWith(u"keys"_s);
    QTRY_VERIFY(find(u"importSummary"_s));
    QGuiApplication::clipboard()->setText(longer);
    // Sent to the window without going through the field, which is hidden at this point; the
    // summary has the focus and takes the keys.
    QTest::keyClick(window(), Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(find(u"importSummaryText"_s)->property("text").toString(),
        QString::number(longer.size()) + u" characters pasted, too long to show here."_s);

    const QString shorter = u"[{\"id\":\"short\"}]"_s;
    QGuiApplication::clipboard()->setText(shorter);
    QTest::keyClick(window(), Qt::Key_V, Qt::ControlModifier);
    QQuickItem *field = nullptr;
    QTRY_VERIFY((field = find(u"importField"_s)));
    QTRY_COMPARE(field->property("text").toString(), shorter);
    QVERIFY(!find(u"importSummary"_s));
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE(noticeText(), u"Import success"_s);
    QCOMPARE(m_root->store().prompts().size(), 1);
    // One prompt with this id shows that nothing from the two long pastes was left in the import.
    QCOMPARE(m_root->store().prompts().first().id(), u"short"_s);
}

// On an X server of its own where there is one, so that the X11 selection is there too.
int main(int argc, char *argv[])
{
#ifdef Q_OS_LINUX
    // Declared before the application and so destroyed after it: the X server outlives Qt's
    // connection to it.
    XvfbDisplay server;
    if (!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() && !server.start().isEmpty()) {
        // The platform plugin is chosen when QGuiApplication is constructed, so both variables
        // have to be set before that. Without Xvfb, or when start() returns an empty string, the
        // environment stays as it was.
        qputenv("DISPLAY", server.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
#endif
    QGuiApplication application(argc, argv);
    TestImportPaste test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_importpaste.moc"
