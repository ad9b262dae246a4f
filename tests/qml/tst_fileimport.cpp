// Library files in the real window: a file chosen in the settings, dropped on the window or named by --import
// opens one preview that says what the file holds; Add merges it by the library's rule (undoable), Replace takes
// the paste import's way (kept copy, Undo), Cancel and a file that cannot be read change nothing; the settings
// export writes the file. Each in English and in Chinese, with the exact events.
#include "approot.h"
#include "libraryfiles.h"

#include "l10n/localecontroller.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "store/promptdocument.h"
#include "store/promptstore.h"
#include "storetesthelpers.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include "windowtree.h"

// Runs the whole application in a real QML window, with a new AppRoot, data folder and two-prompt
// library for each data row. A test sets the language, writes or picks a file, and lets preview()
// bring up the import dialog through askFor(); then it presses a button and compares the store,
// the notice, the kept copies on disk and the recorded events. Screen items are found by name.
// Much of the work finishes later in the event loop, so the steps wait for a visible result before
// the next one starts.
Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
using namespace Qt::StringLiterals;
using storetest::makePrompt;
using Event = RecordedAnalyticsEvent;

namespace
{
// The library the tests start with, and a file with one of its ids (changed later) and two new ones.
QList<Prompt> library()
{
    // The file in fileRecords() shares id-1 but not id-0, which tells the two modes apart: Add
    // keeps id-0 and ends with four prompts, Replace drops it and ends with three.
    return { makePrompt(u"id-0"_s, u"Mine 0"_s), makePrompt(u"id-1"_s, u"Mine 1"_s) };
}

QList<Prompt> fileRecords()
{
    // Against library() this gives one known id and two new ones, the "2 new, 1 with an id" of the
    // summaries. The markup in the first title shows whether a label treats it as plain text, and
    // the Chinese title and tag have to survive encoding and reading back.
    return { Prompt(u"id-1"_s, u"Mine 1, changed <b>later</b>"_s, u"newer"_s, {}, storetest::stamp(2024, 3, 5, 14, 7, 9, 120455),
                 storetest::stamp(2025, 1, 2, 3, 4, 5), false),
        makePrompt(u"new-a"_s, u"翻译成英文"_s, { u"语言"_s }), makePrompt(u"new-b"_s, u"New B"_s) };
}
}

class TestFileImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void previewThenAdd_data();
    void previewThenAdd();
    void previewNamesTheKind_data();
    void previewNamesTheKind();
    void aRepeatedIdIsCountedAsAddTakesIt();
    void replaceTakesThePasteImportsWay_data();
    void replaceTakesThePasteImportsWay();
    void cancelAndUnreadableChangeNothing_data();
    void cancelAndUnreadableChangeNothing();
    void exportFromTheSettings_data();
    void exportFromTheSettings();
    void fileAskedForWhileSavingIsPreviewedAfter_data();
    void fileAskedForWhileSavingIsPreviewedAfter();

private:
    void choose(const QString &language);
    [[nodiscard]] QQuickWindow *window() const;
    [[nodiscard]] QQuickItem *find(const QString &name) const;
    void click(QQuickItem *item);
    void openSettings();
    // Asks for the preview of the file the way a person would: "chooser", "drop" or "command".
    void askFor(const QString &way, const QString &path);
    [[nodiscard]] QPointer<QObject> preview(const QString &way, const QString &path);
    [[nodiscard]] QString noticeText() const;
    [[nodiscard]] QString writeFile(const QString &name, const QByteArray &bytes) const;
    [[nodiscard]] QStringList kept(const QString &pattern) const;

    // Declared before m_root, like the folders and the clipboard, because members are destroyed in
    // reverse order and the AppRoot holds on to paths and pointers that come from these three.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Handed to the AppRoot by address. init() sets the paths anew for each row, and kept()
    // dereferences the support folder without a check, so it can't be called before init().
    storetest::TestFolders m_folders;
    storetest::TestClipboard m_clipboard;
    std::unique_ptr<AppRoot> m_root;
    // Replaced in each init(). Tests compare its whole event list, order included, so an
    // additional event anywhere in the import makes them fail.
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
};

void TestFileImport::initTestCase()
{
    // Qt Quick Controls takes its style before the first QML that uses the controls is loaded, so
    // this belongs here and not in init(), where an earlier row would already have loaded it.
    QQuickStyle::setStyle(u"Material"_s);
    Platform::instance().registerSystemFacilities();
    LogService::instance().init();
}

void TestFileImport::init()
{
    // A new folder per row keeps kept copies and written files of one row out of the next one's
    // counts. The old folder is removed by this assignment, after cleanup() has ended the AppRoot
    // that used it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + u"/data"_s;
    m_folders.documentsFolder = m_dir->path() + u"/Documents"_s;
    m_folders.downloadsFolder = m_dir->path() + u"/Downloads"_s;
    // Installed before the AppRoot is built, so the recorder is already in place when the
    // application starts.
    m_analytics = RecordingAnalyticsClient::install();
    m_root = std::make_unique<AppRoot>(AppRoot::Options { .clipboard = &m_clipboard, .folders = &m_folders });
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    // Showing the window does not mean the data is there: the prompts below are added after the
    // store has finished loading, and the language is set after the locale controller has.
    QTRY_VERIFY(m_root->store().isLoaded());
    QTRY_VERIFY(m_root->localeController().isLoaded());
    // Fixes the starting language, whatever the system's locale is. Tests without a language
    // column, such as the one about saving, run in English because of this.
    choose(u"en"_s);
    // The order matters: previewThenAdd() expects id-0 at index 0 and the changed id-1 right after
    // it.
    for (const Prompt &prompt : library())
        m_root->store().addPrompt(prompt);
    // Drops what starting up, choosing the language and adding prompts may have recorded, so a
    // test begins with an empty event list.
    m_analytics->clear();
}

void TestFileImport::cleanup()
{
    // Ends the application while its folder, clipboard and recorder still exist.
    m_root.reset();
}

void TestFileImport::choose(const QString &language)
{
    // The spy is set up before the choice is made, so a signal sent from within setChoice() is
    // counted too. A test that chooses English repeats init()'s choice, so this wait relies on the
    // signal coming for an unchanged language as well.
    QSignalSpy chosen(&m_root->localeController(), &LocaleController::changed);
    QVERIFY(m_root->localeController().setChoice(language));
    QTRY_VERIFY(!chosen.isEmpty());
    // The signal alone does not prove that the window shows the new language; the label of a
    // button that is on screen does. A language other than "zh" is expected to show the English
    // label.
    QTRY_COMPARE(find(u"newButton"_s)->property("text").toString(), language == u"zh" ? u"新建"_s : u"New"_s);
}

QQuickWindow *TestFileImport::window() const
{
    // Needs a successful show() first: constFirst() requires at least one root object. The cast
    // gives null if that object is not a window.
    return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().constFirst());
}

QQuickItem *TestFileImport::find(const QString &name) const
{
    // Gives null when no visible item has the name, which the tests also use to check that
    // something is gone, as with the drop hint.
    return windowtree::findVisible(window()->contentItem(), name);
}

void TestFileImport::click(QQuickItem *item)
{
    QVERIFY(item);
    // The item may still be appearing or be disabled while work is going on, so wait for it
    // instead of sending a click that would be ignored.
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    // Layouts place their items during polish. Without this wait the position read below could be
    // an old one and the click would land beside the item.
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    // Compares the item's lower edge with the window's height. In a window 600 high, an item at
    // 580 with a height of 40 ends at 620, so it goes by keyboard; one ending at 600 or above is
    // clicked with the mouse.
    if (item->mapToScene(QPointF(0, item->height())).y() > window()->height()) {
        // Below the fold of the settings page: the keyboard reaches it, and the page scrolls to it.
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Space);
        return;
    }
    QTest::mouseClick(window(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

void TestFileImport::openSettings()
{
    click(find(u"drawerButton"_s));
    // find() runs once, before click() starts waiting, so the entry has to be there as soon as the
    // drawer button has been clicked.
    click(find(u"settingsEntry"_s));
    QTRY_VERIFY(find(u"settingsPage"_s));
}

QString TestFileImport::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_dir->path() + u"/files/"_s + name;
    // An empty path tells that the file could not be written. The files go into a folder of their
    // own, apart from the application's data, and the chooser route relies on finding just the one
    // file there.
    return storetest::writeBytes(path, bytes) ? path : QString();
}

QStringList TestFileImport::kept(const QString &pattern) const
{
    // Returns bare file names, so a caller that wants to read one has to put the folder back in
    // front. QDir lists nothing for a folder that does not exist, so "no copy was kept" also holds
    // when the history folder was never made.
    return QDir(*m_folders.applicationSupportFolder + u"/lumarquill/history"_s).entryList({ pattern }, QDir::Files);
}

QString TestFileImport::noticeText() const
{
    // findChild() also returns hidden items, so the bar's visibility is checked separately.
    // Without that, the text of a notice that has already gone could pass as a current one.
    auto *bar = window()->findChild<QQuickItem *>(u"noticeBar"_s);
    auto *label = window()->findChild<QQuickItem *>(u"noticeText"_s);
    return bar && label && bar->isVisible() ? label->property("text").toString() : QString();
}

void TestFileImport::askFor(const QString &way, const QString &path)
{
    if (way == u"chooser") {
        openSettings();
        click(find(u"importFromFileButton"_s));
        QObject *chooser = window()->findChild<QObject *>(u"importFileChooser"_s);
        QVERIFY(chooser);
        QTRY_VERIFY(chooser->property("visible").toBool());
        // What the person picks in the system's chooser, and its Open.
        // The chooser is shown in the file's folder, where the person picks the file and opens it.
        QVERIFY(chooser->setProperty("currentFolder", QUrl::fromLocalFile(QFileInfo(path).path())));
        QQuickItem *entry = nullptr;
        // The folder's entries may arrive after it is set, so look again until the first one has
        // the right name. Index 0 is enough because the tests that use the chooser write a single
        // file into a new folder.
        QTRY_VERIFY((entry = find(u"fileDialogDelegate0"_s)) && entry->property("fileName").toString() == QFileInfo(path).fileName());
        click(entry);
        // Accepting before the selection has reached the chooser would open something else or
        // nothing.
        QTRY_COMPARE(chooser->property("selectedFile").toUrl(), QUrl::fromLocalFile(path));
        QVERIFY(QMetaObject::invokeMethod(chooser, "accept"));
        return;
    }
    if (way == u"drop") {
        // Can live on the stack: sendEvent() delivers each event before it returns, so the data
        // outlasts all three.
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(path) });
        const QPoint at(window()->width() / 2, window()->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window(), &enter);
        // A drag is told to the window as enter, move and drop, as the platform would do it. The
        // move goes a few pixels on from the enter, and the drop comes at the point where the move
        // ended.
        QDragMoveEvent move(at + QPoint(4, 4), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window(), &move);
        // The hint shows while the file is over the window.
        QTRY_VERIFY(find(u"fileDropHint"_s));
        QDropEvent drop(QPointF(at + QPoint(4, 4)), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window(), &drop);
        QTRY_VERIFY(!find(u"fileDropHint"_s));
        return;
    }
    // An empty answer means success, so the variable starts with other text: a callback that was
    // never called then fails the comparison. The check does not wait, so the answer has to come
    // before openImportFor() returns.
    QString failure = u"not answered"_s;
    m_root->openImportFor(path, [&failure](const QString &answer) { failure = answer; });
    QCOMPARE(failure, QString());
}

// Asks for the file, waits until the dialog is fully open and the reading has ended, and returns
// null if either takes too long. The QPointer turns null when the dialog is destroyed, and that is
// how the tests notice it has closed; a dialog merely hidden would leave them waiting.
QPointer<QObject> TestFileImport::preview(const QString &way, const QString &path)
{
    askFor(way, path);
    QObject *popup = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
            popup = windowtree::findPopup(window()->contentItem(), u"fileImportDialog"_s);
            return popup && popup->property("opened").toBool();
        },
        5000);
    // The dialog can be open while the file is still being read. Summary, titles and button states
    // are ready to compare once the work has ended.
    if (!opened || !QTest::qWaitFor([this] { return !m_root->files().isBusy(); }, 10000))
        return {};
    return popup;
}

void TestFileImport::previewThenAdd_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("addText");
    QTest::addColumn<QString>("replaceText");
    QTest::addColumn<QString>("notice");
    const QString english = u"Lumarquill JSON file, 3 prompts: 2 new, 1 with an id the library already has."_s;
    const QString chinese = u"Lumarquill JSON 文件，共 3 条提示词：2 条是新的，1 条的 id 已在提示词库中。"_s;
    // Three ways in two languages make six rows. The expected texts do not depend on the way, so
    // the three routes have to lead to the same preview.
    for (const QString &way : { u"chooser"_s, u"drop"_s, u"command"_s }) {
        QTest::addRow("%s, English", qPrintable(way))
            << way << u"en"_s << english << u"Add to library"_s << u"Replace library"_s << u"2 prompts added, 1 updated."_s;
        QTest::addRow("%s, Chinese", qPrintable(way))
            << way << u"zh"_s << chinese << u"添加到提示词库"_s << u"替换提示词库"_s << u"已添加 2 条提示词，更新 1 条。"_s;
    }
}

void TestFileImport::previewThenAdd()
{
    QFETCH(QString, way);
    QFETCH(QString, language);
    QFETCH(QString, summary);
    QFETCH(QString, addText);
    QFETCH(QString, replaceText);
    QFETCH(QString, notice);
    choose(language);
    // Removes what the language change may have recorded, since the lists below are compared in
    // full.
    m_analytics->clear();
    const QList<Prompt> before = m_root->store().prompts();
    const QString path = writeFile(u"collection.json"_s, promptdocument::encode(fileRecords()));

    QPointer<QObject> dialog = preview(way, path);
    QVERIFY(dialog);
    QCOMPARE(find(u"fileImportSummary"_s)->property("text").toString(), summary);
    QCOMPARE(find(u"fileImportName"_s)->property("text").toString(), u"collection.json"_s);
    // The titles as written, markup and all.
    QCOMPARE(find(u"fileImportTitle:0"_s)->property("text").toString(), u"Mine 1, changed <b>later</b>"_s);
    // The text property holds the same string whether or not the markup is rendered, so the
    // comparison above can't tell; the format has to be checked as well.
    QCOMPARE(find(u"fileImportTitle:0"_s)->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(find(u"fileImportTitle:1"_s)->property("text").toString(), u"翻译成英文"_s);
    QQuickItem *add = find(u"confirmButton"_s);
    QQuickItem *replace = find(u"otherButton"_s);
    QCOMPARE(add->property("text").toString(), addText);
    QCOMPARE(replace->property("text").toString(), replaceText);
    // The key press further down goes to whatever has the focus, so Add must have it by then.
    QTRY_VERIFY(add->hasActiveFocus());
    // What a screen reader is told has to be the translated label too, not just what is drawn.
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(add);
    QVERIFY(told);
    QCOMPARE(told->text(QAccessible::Name), addText);
    // Nothing has changed before the choice.
    QCOMPARE(m_root->store().prompts(), before);
    QCOMPARE(m_analytics->events(),
        QList<Event> { Event::event(u"library_file_import_previewed"_s, { { u"format"_s, u"lumarquill"_s }, { u"prompt_count"_s, 3 } }) });

    // Enter on the focused Add.
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE(noticeText(), notice);
    const QList<Prompt> records = fileRecords();
    // Shows the merge order: id-0 stays untouched, id-1 takes the file's version in its old place,
    // and the two new prompts follow in the file's order.
    QCOMPARE(m_root->store().prompts(), (QList<Prompt> { before[0], records[0], records[1], records[2] }));
    // The library's version of the record the file replaced is kept.
    QCOMPARE(kept(u"prompts.before-merge-*.json"_s).size(), 1);
    QCOMPARE(m_analytics->events(),
        (QList<Event> { Event::event(u"library_file_import_previewed"_s, { { u"format"_s, u"lumarquill"_s }, { u"prompt_count"_s, 3 } }),
            Event::event(u"library_file_imported"_s,
                { { u"format"_s, u"lumarquill"_s }, { u"mode"_s, u"add"_s }, { u"added"_s, 2 }, { u"replaced"_s, 1 } }) }));

    // The notice's action is the Undo: it has to bring back the old id-1 as well as remove the two
    // added prompts.
    click(find(u"noticeAction"_s));
    QTRY_COMPARE(m_root->store().prompts(), before);
}

// A file that repeats an id the library has once: the first meets the library's record, the second is new, in
// the preview's counts as in what Add does.
void TestFileImport::aRepeatedIdIsCountedAsAddTakesIt()
{
    choose(u"en"_s);
    const QList<Prompt> records = fileRecords();
    // Same id and dates as the first record but another title and text, so the two are not simply
    // equal.
    const Prompt again(records[0].id(), u"Mine 1, once more"_s, u"again"_s, {}, records[0].createdAt(), records[0].updatedAt(), false);
    const QString path = writeFile(u"repeated.json"_s, promptdocument::encode({ records[0], again, records[1] }));
    QPointer<QObject> dialog = preview(u"command"_s, path);
    QVERIFY(dialog);
    // Counted in file order: the first id-1 meets the library's, the second id-1 finds it already
    // taken and counts as new, and new-a is new, which makes 2 new and 1 known.
    QCOMPARE(find(u"fileImportSummary"_s)->property("text").toString(),
        u"Lumarquill JSON file, 3 prompts: 2 new, 1 with an id the library already has."_s);
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE(noticeText(), u"2 prompts added, 1 updated."_s);
}

// Collections people download, in the kinds they come in: the preview names the kind and counts them all as new.
void TestFileImport::previewNamesTheKind_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("firstTitle");
    QTest::newRow("CSV") << u"act-prompt.csv"_s << u"en"_s << u"csv"_s
                         << u"CSV file, 3 prompts: 3 new, 0 with an id the library already has."_s << u"Linux Terminal"_s;
    QTest::newRow("Chinese JSON collection") << u"chinese-collection.json"_s << u"zh"_s << u"json"_s
                                             << u"JSON 列表文件，共 3 条提示词：3 条是新的，0 条的 id 已在提示词库中。"_s
                                             << u"充当 Linux 终端"_s;
    // An empty first title makes the test skip that comparison; the Markdown rows check the
    // summary and the counts.
    QTest::newRow("Markdown folder") << u"markdown-folder"_s << u"en"_s << u"markdown"_s
                                     << u"Markdown folder, 3 prompts: 3 new, 0 with an id the library already has."_s << QString();
    QTest::newRow("Markdown folder, Chinese") << u"markdown-folder"_s << u"zh"_s << u"markdown"_s
                                              << u"Markdown 文件夹，共 3 条提示词：3 条是新的，0 条的 id 已在提示词库中。"_s << QString();
}

void TestFileImport::previewNamesTheKind()
{
    QFETCH(QString, fixture);
    QFETCH(QString, language);
    QFETCH(QString, format);
    QFETCH(QString, summary);
    QFETCH(QString, firstTitle);
    choose(language);
    m_analytics->clear();
    const QList<Prompt> before = m_root->store().prompts();
    // The macro has to be a string literal, since it is joined to the path at compile time. For
    // the Markdown rows the dropped path is a folder, not a file.
    QPointer<QObject> dialog = preview(u"drop"_s, QStringLiteral(LUMARQUILL_TEST_DATA "/libraryformats/") + fixture);
    QVERIFY(dialog);
    QCOMPARE(find(u"fileImportSummary"_s)->property("text").toString(), summary);
    if (!firstTitle.isEmpty())
        QCOMPARE(find(u"fileImportTitle:0"_s)->property("text").toString(), firstTitle);
    QCOMPARE(m_analytics->events(),
        QList<Event> { Event::event(u"library_file_import_previewed"_s, { { u"format"_s, format }, { u"prompt_count"_s, 3 } }) });
    click(find(u"confirmButton"_s));
    QTRY_VERIFY(!dialog);
    // All three ids are new to the library, so it goes from 2 to 5 prompts and the event below
    // reports 0 replaced.
    QCOMPARE(m_root->store().prompts().size(), before.size() + 3);
    QCOMPARE(m_analytics->events().last(),
        Event::event(
            u"library_file_imported"_s, { { u"format"_s, format }, { u"mode"_s, u"add"_s }, { u"added"_s, 3 }, { u"replaced"_s, 0 } }));
}

void TestFileImport::replaceTakesThePasteImportsWay_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("notice");
    QTest::newRow("drop, English") << u"drop"_s << u"en"_s << u"Import success"_s;
    QTest::newRow("command, Chinese") << u"command"_s << u"zh"_s << u"导入成功"_s;
}

void TestFileImport::replaceTakesThePasteImportsWay()
{
    QFETCH(QString, way);
    QFETCH(QString, language);
    QFETCH(QString, notice);
    choose(language);
    m_analytics->clear();
    const QList<Prompt> before = m_root->store().prompts();
    const QString path = writeFile(u"backup.json"_s, promptdocument::encode(fileRecords()));
    QPointer<QObject> dialog = preview(way, path);
    QVERIFY(dialog);
    click(find(u"otherButton"_s));
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE(noticeText(), notice);
    // Unlike Add, nothing of the old library remains: id-0 is gone and the file's order is the
    // library's order.
    QCOMPARE(m_root->store().prompts(), fileRecords());
    const QStringList keptCopies = kept(u"prompts.before-import-*.json"_s);
    QCOMPARE(keptCopies.size(), 1);
    // Compared byte for byte, so the kept copy has to be the full old library in the same encoding
    // that promptdocument writes. Its name says "before-import", while Add keeps a "before-merge"
    // copy.
    QCOMPARE(storetest::readBytes(*m_folders.applicationSupportFolder + u"/lumarquill/history/"_s + keptCopies.first()),
        promptdocument::encode(before));
    // The numbers count differently from Add's: here 3 is the whole file and 2 the whole library
    // it took the place of, although just one id is shared.
    QCOMPARE(m_analytics->events(),
        (QList<Event> { Event::event(u"library_file_import_previewed"_s, { { u"format"_s, u"lumarquill"_s }, { u"prompt_count"_s, 3 } }),
            Event::event(u"library_file_imported"_s,
                { { u"format"_s, u"lumarquill"_s }, { u"mode"_s, u"replace"_s }, { u"added"_s, 3 }, { u"replaced"_s, 2 } }) }));
    click(find(u"noticeAction"_s));
    QTRY_COMPARE(m_root->store().prompts(), before);
}

void TestFileImport::cancelAndUnreadableChangeNothing_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("bytes");
    // Does two jobs: an empty text marks a row where a good file is cancelled, another text is the
    // exact message for a file that can't be read.
    QTest::addColumn<QString>("error");
    const QByteArray good = promptdocument::encode(fileRecords());
    QTest::newRow("cancelled, chooser") << u"chooser"_s << u"en"_s << good << QString();
    QTest::newRow("cancelled, drop, Chinese") << u"drop"_s << u"zh"_s << good << QString();
    QTest::newRow("unreadable, command") << u"command"_s << u"en"_s << QByteArray("[{\"id\": \"x\",")
                                         << u"Cannot read “broken.json”, line 1: the text is not valid JSON."_s;
    QTest::newRow("unreadable, chooser, Chinese")
        << u"chooser"_s << u"zh"_s << QByteArray("{oops") << u"无法读取“broken.json”（第 1 行）：文本不是有效的 JSON。"_s;
}

void TestFileImport::cancelAndUnreadableChangeNothing()
{
    QFETCH(QString, way);
    QFETCH(QString, language);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    choose(language);
    m_analytics->clear();
    const QList<Prompt> before = m_root->store().prompts();
    // The name has to be broken.json for the unreadable rows, because the expected messages quote
    // it.
    const QString path = writeFile(error.isEmpty() ? u"fine.json"_s : u"broken.json"_s, bytes);
    QPointer<QObject> dialog = preview(way, path);
    // An unreadable file opens the dialog too; the error is shown inside it.
    QVERIFY(dialog);
    if (!error.isEmpty()) {
        QQuickItem *shown = find(u"fileImportError"_s);
        QVERIFY(shown);
        QCOMPARE(shown->property("text").toString(), error);
        // With nothing to import, both ways of changing the library are shut and the focus goes to
        // Cancel, so a key press can't start an import.
        QVERIFY(!find(u"confirmButton"_s)->isEnabled());
        QVERIFY(!find(u"otherButton"_s)->isEnabled());
        QTRY_VERIFY(find(u"cancelButton"_s)->hasActiveFocus());
    }
    click(find(u"cancelButton"_s));
    QTRY_VERIFY(!dialog);
    QCOMPARE(m_root->store().prompts(), before);
    // This pattern covers the copies of both modes, before-merge and before-import.
    QVERIFY(kept(u"prompts.before-*.json"_s).isEmpty());
    // A cancelled file was previewed and leaves that one event; a file that could not be read
    // leaves none.
    const QStringList expected = error.isEmpty() ? QStringList { u"library_file_import_previewed"_s } : QStringList {};
    QCOMPARE(m_analytics->eventNames(), expected);
}

void TestFileImport::exportFromTheSettings_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("noticeStart");
    QTest::newRow("English") << u"en"_s << u"2 prompts exported to "_s;
    QTest::newRow("Chinese") << u"zh"_s << u"已导出 2 条提示词到 "_s;
}

void TestFileImport::exportFromTheSettings()
{
    QFETCH(QString, language);
    QFETCH(QString, noticeStart);
    choose(language);
    m_analytics->clear();
    openSettings();
    click(find(u"exportToFileButton"_s));
    QObject *chooser = window()->findChild<QObject *>(u"exportFileChooser"_s);
    QVERIFY(chooser);
    QTRY_VERIFY(chooser->property("visible").toBool());
    const QString path = m_dir->path() + u"/out/library.json"_s;
    // The folder must exist before the chooser is sent to it.
    QVERIFY(QDir().mkpath(m_dir->path() + u"/out"_s));
    // The person goes to the folder, types the file's name and saves.
    QVERIFY(chooser->setProperty("currentFolder", QUrl::fromLocalFile(QFileInfo(path).path())));
    QQuickItem *name = nullptr;
    QTRY_VERIFY((name = find(u"fileNameTextField"_s)));
    click(name);
    QTRY_VERIFY(name->hasActiveFocus());
    // Selects whatever name the field already holds, so that the typing replaces it and is not
    // added to it.
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    for (const char key : QByteArrayView("library.json"))
        QTest::keyClick(window(), key);
    // The chooser's Save.
    QVERIFY(QMetaObject::invokeMethod(chooser, "accept"));
    QTRY_COMPARE(noticeText(), noticeStart + QDir::toNativeSeparators(path));
    // The exported file is exactly the store's own encoding, which the import reads back as its
    // "lumarquill" format.
    QCOMPARE(storetest::readBytes(path), promptdocument::encode(m_root->store().prompts()));
    QCOMPARE(m_analytics->events(),
        QList<Event> { Event::event(u"library_file_exported"_s, { { u"format"_s, u"lumarquill"_s }, { u"prompt_count"_s, 2 } }) });
}

// A second file dropped (or handed over) while Add or Replace is still saving waits for it, then has its own preview.
void TestFileImport::fileAskedForWhileSavingIsPreviewedAfter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("count");
    // The counts after the first file: Add gives 2 + 2 new = 4, Replace leaves the file's 3.
    QTest::newRow("Add") << u"confirmButton"_s << 4;
    QTest::newRow("Replace") << u"otherButton"_s << 3;
}

void TestFileImport::fileAskedForWhileSavingIsPreviewedAfter()
{
    QFETCH(QString, button);
    QFETCH(int, count);
    QPointer<QObject> dialog = preview(u"command"_s, writeFile(u"collection.json"_s, promptdocument::encode(fileRecords())));
    QVERIFY(dialog);
    const QString second = writeFile(u"second.json"_s, promptdocument::encode({ makePrompt(u"other"_s, u"Other"_s) }));
    click(find(button));
    // Uses askFor() and not preview(), which looks for a dialog by name and could return the first
    // file's while that one is still open.
    askFor(u"drop"_s, second);
    QTRY_COMPARE(m_root->store().prompts().size(), count);
    QObject *popup = nullptr;
    // The first file's preview closes once saved; the second's opens.
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY((popup = windowtree::findPopup(window()->contentItem(), u"fileImportDialog"_s)) && popup->property("opened").toBool()
        && m_root->files().isReady());
    QCOMPARE(find(u"fileImportName"_s)->property("text").toString(), u"second.json"_s);
    QCOMPARE(find(u"fileImportTitle:0"_s)->property("text").toString(), u"Other"_s);
    click(find(u"confirmButton"_s));
    // The id "other" is in neither the library nor the first file, so adding it gives exactly one
    // more: 5 after Add, 4 after Replace.
    QTRY_COMPARE(m_root->store().prompts().size(), count + 1);
}

QTEST_MAIN(TestFileImport)
#include "tst_fileimport.moc"
