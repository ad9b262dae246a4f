// The library history page in the real window: its settings row, the kept copies it lists (when, why, count,
// size), and restoring, merging, looking into and showing one, from the mouse and the keyboard, in both languages;
// and the notices the page brings, over its dim and clear of the library page's controls.
#include "approot.h"
#include "navigator.h"
#include "qmldialogs.h"

#include "l10n/localecontroller.h"
#include "l10n/texts.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "store/promptdocument.h"
#include "store/promptfile.h"
#include "store/promptstore.h"
#include "storetesthelpers.h"

#include <QAccessible>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <ctime>

#include "windowpixels.h"
#include "windowtree.h"

Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
using namespace storetest;
using namespace Qt::StringLiterals;
using Event = RecordedAnalyticsEvent;

namespace
{
Prompt record(const QString &id, const QString &title, std::optional<int> updatedHour = std::nullopt)
{
    return Prompt(id, title, title + u" content"_s, {}, stamp(2024, 3, 1, 1, 0, 0),
        updatedHour ? std::optional<Timestamp>(stamp(2024, 3, 1, *updatedHour, 0, 0)) : std::nullopt, false);
}

const QList<Prompt> library { record(u"a"_s, u"a now"_s, 3), record(u"b"_s, u"b now"_s) };
// Kept before an import: an older a, and x that the library lacks.
const QList<Prompt> kept { record(u"a"_s, u"a kept"_s, 2), record(u"x"_s, u"x kept"_s) };
const QString keptName = u"prompts.before-import-2024-03-09T13-05-31.000Z.json"_s;
const QString unreadableName = u"prompts.unreadable-2024-03-08T10-00-00.000Z.json"_s;

// How the page shows a moment of UTC: this machine's local time (Asia/Shanghai on Linux: 8 hours on).
QString local(const QString &utc)
{
    return QDateTime::fromString(utc, Qt::ISODate).toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}
}

class TestHistoryPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsEveryKeptCopy_data();
    void listsEveryKeptCopy();
    void restoreAndMergeFromThePage_data();
    void restoreAndMergeFromThePage();
    void keyboardAndSmallWindow_data();
    void keyboardAndSmallWindow();
    void showInFolderWithoutAFileManager_data();
    void showInFolderWithoutAFileManager();
    void conflictCopiesAreToldInTheWindow_data();
    void conflictCopiesAreToldInTheWindow();
    void namesInANoticeStayOnOneLine_data();
    void namesInANoticeStayOnOneLine();
    void theFirstActionIsTheSafeOne_data();
    void theFirstActionIsTheSafeOne();
    void lookInsideACopy_data();
    void lookInsideACopy();
    void noticesShowOverTheDimAndClearOfTheFoot_data();
    void noticesShowOverTheDimAndClearOfTheFoot();
    void aNoticeOverADialogLeavesItClearAndTakesClicks_data();
    void aNoticeOverADialogLeavesItClearAndTakesClicks();

private:
    void openHistory(const QString &language, QSize size = QSize(1000, 700));
    [[nodiscard]] QQuickWindow *window() const;
    [[nodiscard]] QQuickItem *find(const QString &name, QQuickItem *below = nullptr) const;
    [[nodiscard]] QPointer<QObject> waitForPopup(const QString &name);
    void click(QQuickItem *item);
    [[nodiscard]] QString noticeText() const;
    // The item of that name in the popup's own items (another dialog under it has one of the same name).
    [[nodiscard]] static QQuickItem *inPopup(QObject *popup, const QString &name);
    [[nodiscard]] QString libraryFile() const { return m_folders.applicationSupportFolder.value() + u"/lumarquill/prompts.json"_s; }
    [[nodiscard]] QString historyFolder() const { return m_folders.applicationSupportFolder.value() + u"/lumarquill/history"_s; }

    std::unique_ptr<QTemporaryDir> m_dir;
    TestFolders m_folders;
    TestClipboard m_clipboard;
    QStringList m_openedFolders;
    bool m_fileManager = true; // whether one opens the folders
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
    std::unique_ptr<AppRoot> m_root;
};

void TestHistoryPage::initTestCase()
{
    // Copies are named in UTC and shown in local time: a zone away from UTC shows the difference.
#ifdef Q_OS_UNIX
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QCOMPARE(local(u"2024-03-09T13:05:31Z"_s), u"2024-03-09 21:05:31"_s);
#endif
    QQuickStyle::setStyle(u"Material"_s);
    Platform::instance().registerSystemFacilities();
    LogService::instance().init();
}

void TestHistoryPage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + u"/data"_s;
    m_folders.documentsFolder = m_dir->path() + u"/Documents"_s;
    m_folders.downloadsFolder = m_dir->path() + u"/Downloads"_s;
    m_openedFolders.clear();
    m_fileManager = true;
    const QString file = m_folders.applicationSupportFolder.value() + u"/lumarquill/prompts.json"_s;
    QVERIFY(writeBytes(file, promptdocument::encode(library)));
    QVERIFY(writeBytes(historyFolder() + u'/' + keptName, promptdocument::encode(kept)));
    QVERIFY(writeBytes(historyFolder() + u'/' + unreadableName, R"([{"id":"a","title":)"));
    m_analytics = RecordingAnalyticsClient::install();
}

void TestHistoryPage::cleanup()
{
    m_root.reset();
}

QQuickWindow *TestHistoryPage::window() const
{
    return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().constFirst());
}

QQuickItem *TestHistoryPage::find(const QString &name, QQuickItem *below) const
{
    return windowtree::findVisible(below ? below : window()->contentItem(), name);
}

QPointer<QObject> TestHistoryPage::waitForPopup(const QString &name)
{
    QObject *popup = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
            popup = windowtree::findPopup(window()->contentItem(), name);
            return popup && popup->property("opened").toBool();
        },
        5000);
    return opened ? QPointer<QObject>(popup) : QPointer<QObject>();
}

void TestHistoryPage::click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
}

QQuickItem *TestHistoryPage::inPopup(QObject *popup, const QString &name)
{
    auto *content = qobject_cast<QQuickItem *>(popup->property("contentItem").value<QObject *>());
    return content ? windowtree::findVisible(content->parentItem(), name) : nullptr;
}

QString TestHistoryPage::noticeText() const
{
    auto *bar = window()->findChild<QQuickItem *>(u"noticeBar"_s);
    auto *label = window()->findChild<QQuickItem *>(u"noticeText"_s);
    return bar && label && bar->isVisible() ? label->property("text").toString() : QString();
}

void TestHistoryPage::openHistory(const QString &language, QSize size)
{
    m_root = std::make_unique<AppRoot>(
        AppRoot::Options { .clipboard = &m_clipboard, .folders = &m_folders, .openFolder = [this](QString folder) -> QCoro::Task<bool> {
                              m_openedFolders.append(folder);
                              co_return m_fileManager;
                          } });
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_VERIFY(m_root->store().isLoaded());
    QTRY_VERIFY(m_root->localeController().isLoaded());
    QVERIFY(m_root->localeController().setChoice(language));
    QTRY_COMPARE(find(u"newButton"_s)->property("text").toString(), language == u"zh" ? u"新建"_s : u"New"_s);
    window()->resize(size);
    QTRY_COMPARE(window()->contentItem()->size(), QSizeF(size));
    click(find(u"drawerButton"_s));
    click(find(u"settingsEntry"_s));
    QTRY_VERIFY(find(u"settingsPage"_s));
    QQuickItem *row = find(u"settingsRowLabel:history"_s);
    QVERIFY(row);
    QCOMPARE(row->property("text").toString(), language == u"zh" ? u"词库历史"_s : u"Library history"_s);
    QQuickItem *button = find(u"historyButton"_s);
    QVERIFY(button);
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
        row->property("text").toString() + u": "_s + button->property("text").toString());
    if (button->mapToScene(QPointF(0, button->height())).y() > window()->height()) {
        // Below the fold of a small window: the keyboard reaches it, and the page scrolls to it.
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Space);
    } else {
        click(button);
    }
    QVERIFY(waitForPopup(u"historyDialog"_s));
    // Both copies are counted (on a worker) before the tests look.
    QTRY_VERIFY(find(u"historyEntry:1"_s));
    QTRY_VERIFY(!find(u"historyCount"_s, find(u"historyEntry:0"_s))
                     ->property("text")
                     .toString()
                     .contains(language == u"zh" ? u"正在读取"_s : u"Reading"_s));
    QTRY_VERIFY(!find(u"historyCount"_s, find(u"historyEntry:1"_s))
                     ->property("text")
                     .toString()
                     .contains(language == u"zh" ? u"正在读取"_s : u"Reading"_s));
    m_analytics->clear();
}

void TestHistoryPage::listsEveryKeptCopy_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("texts"); // each entry's two lines, newest first
    QTest::newRow("English") << u"en"_s
                             << QStringList { local(u"2024-03-09T13:05:31Z"_s) + u"  ·  Before import"_s, u"2 prompts  ·  296 bytes"_s,
                                    local(u"2024-03-08T10:00:00Z"_s) + u"  ·  Unreadable file"_s, u"Cannot be read  ·  19 bytes"_s,
                                    local(u"2024-03-07T10:00:00Z"_s) + u"  ·  Conflict copy from a sync client"_s,
                                    u"Too large to read  ·  2.0 GB"_s };
    QTest::newRow("Chinese") << u"zh"_s
                             << QStringList { local(u"2024-03-09T13:05:31Z"_s) + u"  ·  导入前"_s, u"2 条提示词  ·  296 字节"_s,
                                    local(u"2024-03-08T10:00:00Z"_s) + u"  ·  无法读取的文件"_s, u"无法读取  ·  19 字节"_s,
                                    local(u"2024-03-07T10:00:00Z"_s) + u"  ·  同步客户端的冲突副本"_s, u"文件过大，未读取  ·  2.0 GB"_s };
}

void TestHistoryPage::listsEveryKeptCopy()
{
    QFETCH(QString, language);
    QFETCH(QStringList, texts);
    // A huge file among the copies (a sync client carries the folder) is not read, not even to be counted.
    {
        QFile huge(historyFolder() + u"/prompts.conflict-2024-03-07T10-00-00.000Z.json"_s);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(2) << 30));
    }
    openHistory(language);
    QCOMPARE(m_root->navigator().routes().last(), u"dialog:LibraryHistory"_s);
    QTRY_VERIFY(find(u"historyEntry:2"_s));
    QTRY_COMPARE(find(u"historyCount"_s, find(u"historyEntry:2"_s))->property("text").toString(), texts[5]);
    for (int i = 0; i < 3; ++i) {
        QQuickItem *entry = find(u"historyEntry:%1"_s.arg(i));
        QVERIFY(entry);
        QCOMPARE(find(u"historyWhen"_s, entry)->property("text").toString(), texts[2 * i]);
        QCOMPARE(find(u"historyCount"_s, entry)->property("text").toString(), texts[2 * i + 1]);
        // A copy that cannot be read cannot be restored or merged, but can be shown.
        QCOMPARE(find(u"restoreButton"_s, entry)->isEnabled(), i == 0);
        QCOMPARE(find(u"mergeButton"_s, entry)->isEnabled(), i == 0);
        QVERIFY(find(u"showInFolderButton"_s, entry)->isEnabled());
    }
}

void TestHistoryPage::restoreAndMergeFromThePage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("notice");
    QTest::newRow("English, restore") << u"en"_s << u"restore"_s << u"Library restored"_s;
    QTest::newRow("Chinese, restore") << u"zh"_s << u"restore"_s << u"已恢复词库"_s;
    QTest::newRow("English, merge") << u"en"_s << u"merge"_s << u"The copy is merged into the library: 1 prompt added or changed."_s;
    QTest::newRow("Chinese, merge") << u"zh"_s << u"merge"_s << u"已将副本合并到词库：新增或更改 1 条提示词。"_s;
    // The copy's a is the later one here: the library's a is replaced, so the library is kept first and named.
    QTest::newRow("English, merge replacing a prompt")
        << u"en"_s << u"merge replacing"_s
        << u"The copy is merged into the library: 2 prompts added or changed. The library as it was before the merge is kept as %1."_s;
    QTest::newRow("Chinese, merge replacing a prompt")
        << u"zh"_s << u"merge replacing"_s << u"已将副本合并到词库：新增或更改 2 条提示词。合并前的词库保存为 %1。"_s;
}

void TestHistoryPage::restoreAndMergeFromThePage()
{
    QFETCH(QString, language);
    QFETCH(QString, action);
    QFETCH(QString, notice);
    const QList<Prompt> later { record(u"a"_s, u"a kept"_s, 5), kept[1] };
    if (action == u"merge replacing")
        QVERIFY(writeBytes(historyFolder() + u'/' + keptName, promptdocument::encode(later)));
    openHistory(language);
    QQuickItem *entry = find(u"historyEntry:0"_s);
    QVERIFY(entry);
    const QByteArray libraryBytes = promptdocument::encode(library);

    if (action == u"merge replacing") {
        click(find(u"mergeButton"_s, entry));
        QTRY_COMPARE(m_root->store().prompts(), (QList<Prompt> { later[0], library[1], later[1] }));
        // The library's a is in no other file: the library as it was is kept, and the notice names the copy.
        QStringList keptBefore;
        QTRY_COMPARE((keptBefore = QDir(historyFolder()).entryList({ u"prompts.before-merge-*.json"_s }, QDir::Files)).size(), 1);
        QCOMPARE(promptfile::read(historyFolder() + u'/' + keptBefore[0], Timestamp::now()).prompts, library);
        QTRY_COMPARE(noticeText(), notice.arg(keptBefore[0]));
        return;
    }
    if (action == u"merge") {
        click(find(u"mergeButton"_s, entry));
        // The later change of a wins (the library's), and x joins it.
        QTRY_COMPARE(m_root->store().prompts(), (QList<Prompt> { library[0], library[1], kept[1] }));
        // Told once the merge is saved, which is after the library changed.
        QTRY_COMPARE(
            m_analytics->events(), QList<Event> { Event::event(u"library_history_merged"_s, { { u"kind"_s, u"before-import"_s } }) });
    } else {
        click(find(u"restoreButton"_s, entry));
        QPointer<QObject> confirm = waitForPopup(u"confirmDialog"_s);
        QVERIFY(confirm);
        const QString message = language == u"zh" ? u"用 "_s + local(u"2024-03-09T13:05:31Z"_s)
                + u" 保存的副本（2 条提示词）替换当前词库（2 条提示词）？当前词库会先保存为副本。"_s
                                                  : u"Replace the library (2 prompts) with the copy kept on "_s
                + local(u"2024-03-09T13:05:31Z"_s) + u" (2 prompts)? The current library is kept as a copy first."_s;
        QCOMPARE(confirm->property("title").toString(), language == u"zh" ? u"恢复词库"_s : u"Restore library"_s);
        QObject *request = confirm->property("request").value<QObject *>();
        QCOMPARE(request->property("arguments").toMap().value(u"message"_s).toString(), message);
        QQuickItem *confirmButton = inPopup(confirm, u"confirmButton"_s);
        // Named after what it does, not "OK".
        QCOMPARE(confirmButton->property("text").toString(), language == u"zh" ? u"恢复"_s : u"Restore"_s);
        click(confirmButton);
        QTRY_COMPARE(m_root->store().prompts(), kept);
        QTRY_COMPARE(m_analytics->events(),
            QList<Event> { Event::event(u"library_restored"_s, { { u"kind"_s, u"before-import"_s }, { u"prompt_count"_s, 2 } }) });
        // The library it replaced is kept first, and the page lists it at the top.
        QTRY_VERIFY(!m_root->store().hasUnsavedChanges());
        const QStringList copies = QDir(historyFolder()).entryList({ u"prompts.before-restore-*.json"_s }, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readBytes(historyFolder() + u'/' + copies[0]), libraryBytes);
        QTRY_VERIFY(find(u"historyEntry:2"_s));
        QVERIFY(find(u"historyWhen"_s, find(u"historyEntry:0"_s))
                    ->property("text")
                    .toString()
                    .endsWith(language == u"zh" ? u"恢复前"_s : u"Before restore"_s));
    }
    QTRY_COMPARE(noticeText(), notice);
    QTRY_VERIFY(!m_root->store().hasUnsavedChanges());
    QCOMPARE(promptfile::read(m_folders.applicationSupportFolder.value() + u"/lumarquill/prompts.json"_s, Timestamp::now()).prompts,
        m_root->store().prompts());
}

void TestHistoryPage::keyboardAndSmallWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << u"en"_s;
    QTest::newRow("Chinese") << u"zh"_s;
}

void TestHistoryPage::showInFolderWithoutAFileManager_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("copy"); // Copy chosen, else Close
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("copyText");
    QTest::addColumn<QString>("notice");

    const QString english = u"No file manager opened the folder. Its path:"_s;
    const QString chinese = u"没有文件管理器打开这个文件夹。它的路径："_s;
    QTest::newRow("English, Copy") << u"en"_s << true << u"Cannot open the folder"_s << english << u"Copy"_s << u"Copied to clipboard"_s;
    QTest::newRow("English, Close") << u"en"_s << false << u"Cannot open the folder"_s << english << u"Copy"_s << QString();
    QTest::newRow("Chinese, Copy") << u"zh"_s << true << u"无法打开文件夹"_s << chinese << u"复制"_s << u"已复制到剪贴板"_s;
}

void TestHistoryPage::showInFolderWithoutAFileManager()
{
    QFETCH(QString, language);
    QFETCH(bool, copy);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, copyText);
    QFETCH(QString, notice);
    m_fileManager = false;
    openHistory(language, QSize(1000, 700));
    QVERIFY(waitForPopup(u"historyDialog"_s));
    QQuickItem *first = nullptr;
    QTRY_VERIFY((first = find(u"historyEntry:0"_s)) != nullptr);
    click(find(u"showInFolderButton"_s, first));
    QTRY_COMPARE(m_openedFolders, QStringList { historyFolder() });

    // The folder's path, as plain text, with a way to copy it.
    QPointer<QObject> dialog = waitForPopup(u"folderPathDialog"_s);
    QVERIFY(dialog);
    QCOMPARE(dialog->property("title").toString(), title);
    QQuickItem *path = inPopup(dialog, u"folderPath"_s);
    QVERIFY(path);
    QCOMPARE(path->property("text").toString(), historyFolder());
    QCOMPARE(path->property("textFormat").toInt(), int(Qt::PlainText));
    QQuickItem *confirm = inPopup(dialog, u"confirmButton"_s);
    QCOMPARE(confirm->property("text").toString(), copyText);
    bool saysWhy = false;
    QList<QQuickItem *> labels;
    windowtree::collectItems(qobject_cast<QQuickItem *>(dialog->property("contentItem").value<QObject *>()), QString(), labels);
    for (QQuickItem *item : labels)
        saysWhy = saysWhy || item->property("text").toString() == message;
    QVERIFY(saysWhy);
    const std::optional<QString> before = m_clipboard.current;
    click(copy ? confirm : inPopup(dialog, u"cancelButton"_s));
    QTRY_VERIFY(!dialog || !dialog->property("visible").toBool());
    if (copy) {
        QTRY_COMPARE(m_clipboard.current, std::optional(historyFolder()));
        QTRY_COMPARE(noticeText(), notice);
    } else {
        QTest::qWait(100);
        QCOMPARE(m_clipboard.current, before);
    }
}

void TestHistoryPage::keyboardAndSmallWindow()
{
    QFETCH(QString, language);
    openHistory(language, QSize(640, 480));
    QPointer<QObject> dialog = waitForPopup(u"historyDialog"_s);
    auto *frame = qobject_cast<QQuickItem *>(dialog->property("contentItem").value<QObject *>())->parentItem();
    const QRectF inWindow = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    QVERIFY2(QRectF(0, 0, 640, 480).contains(inWindow),
        qPrintable(u"%1,%2 %3x%4"_s.arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height())));
    // Every action stands inside the page, its buttons wrapping in the narrow window.
    for (const QString &name : { u"restoreButton"_s, u"mergeButton"_s, u"lookInsideButton"_s, u"showInFolderButton"_s }) {
        QQuickItem *button = find(name, find(u"historyEntry:0"_s));
        const QRectF rect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        QVERIFY2(rect.right() <= inWindow.right() && rect.left() >= inWindow.left(), qPrintable(name));
        // A screen reader hears the action and the copy it acts on.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(accessible->text(QAccessible::Name), button->property("text").toString());
        QVERIFY2(accessible->text(QAccessible::Description).startsWith(local(u"2024-03-09T13:05:31Z"_s)),
            qPrintable(accessible->text(QAccessible::Description)));
    }

    // The copy holds as many prompts as the library: the keyboard starts on the first entry's Restore; Tab walks
    // to its Show in folder, Space presses it.
    QQuickItem *first = find(u"historyEntry:0"_s);
    QTRY_VERIFY(find(u"restoreButton"_s, first)->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Tab);
    QTRY_VERIFY(find(u"mergeButton"_s, first)->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Tab);
    QTRY_VERIFY(find(u"lookInsideButton"_s, first)->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Tab);
    QTRY_VERIFY(find(u"showInFolderButton"_s, first)->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_COMPARE(m_openedFolders, QStringList { historyFolder() });
    // On to the next entry (its unreadable copy offers Show in folder only), and Escape closes the page.
    QTest::keyClick(window(), Qt::Key_Tab);
    QTRY_VERIFY(find(u"showInFolderButton"_s, find(u"historyEntry:1"_s))->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog || !dialog->property("visible").toBool());
    QCOMPARE(m_analytics->events(), QList<Event> {});
}

void TestHistoryPage::conflictCopiesAreToldInTheWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("replacing"); // the copy's later version of a replaces the library's
    QTest::addColumn<QString>("merged"); // the name of the library kept before the merge follows, when one is kept
    QTest::addColumn<QString>("unreadable");
    QTest::addColumn<QString>("tooLarge");
    const QString english
        = u"Merged the Syncthing conflict copy (LAPTOP7): 1 prompt added or changed; the copy is kept in the library history."_s;
    const QString chinese = u"已合并 Syncthing 的冲突副本（LAPTOP7）：新增或更改 1 条提示词，副本已保存在词库历史中。"_s;
    const QString englishUnreadable
        = u"The conflict copy prompts_conflict-20240309-140531.json cannot be read, so it is not merged; it stays where it is."_s;
    const QString chineseUnreadable = u"无法读取冲突副本 prompts_conflict-20240309-140531.json，未合并，已保留在原处。"_s;
    const QString englishTooLarge = u"The conflict copy prompts (conflicted copy 2024-03-09 140531).json is larger than 512 MiB, too "
                                    u"large for a prompt library, so it is not read or merged; it stays where it is."_s;
    const QString chineseTooLarge
        = u"冲突副本 prompts (conflicted copy 2024-03-09 140531).json 大于 512 MiB，不可能是提示词库，未读取也未合并，已保留在原处。"_s;
    QTest::newRow("English") << u"en"_s << false << english << englishUnreadable << englishTooLarge;
    QTest::newRow("Chinese") << u"zh"_s << false << chinese << chineseUnreadable << chineseTooLarge;
    QTest::newRow("English, replacing a prompt")
        << u"en"_s << true << english + u" The library as it was before the merge is kept as %1."_s << englishUnreadable << englishTooLarge;
    QTest::newRow("Chinese, replacing a prompt")
        << u"zh"_s << true << chinese + u"合并前的词库保存为 %1。"_s << chineseUnreadable << chineseTooLarge;
}

void TestHistoryPage::conflictCopiesAreToldInTheWindow()
{
    QFETCH(QString, language);
    QFETCH(bool, replacing);
    QFETCH(QString, merged);
    QFETCH(QString, unreadable);
    QFETCH(QString, tooLarge);
    openHistory(language);
    const QString folder = m_folders.applicationSupportFolder.value() + u"/lumarquill"_s;
    const QList<Prompt> theirs
        = replacing ? QList<Prompt> { record(u"a"_s, u"a there"_s, 5) } : QList<Prompt> { record(u"y"_s, u"y there"_s) };
    QVERIFY(writeBytes(folder + u"/prompts.sync-conflict-20240309-140531-LAPTOP7.json"_s, promptdocument::encode(theirs)));
    if (replacing) {
        // Named by the moment the merge kept it.
        QStringList keptBefore;
        QTRY_COMPARE((keptBefore = QDir(historyFolder()).entryList({ u"prompts.before-merge-*.json"_s }, QDir::Files)).size(), 1);
        QCOMPARE(promptfile::read(historyFolder() + u'/' + keptBefore[0], Timestamp::now()).prompts, library);
        merged = merged.arg(keptBefore[0]);
    }
    QTRY_COMPARE(noticeText(), merged);
    QCOMPARE(m_analytics->events(), QList<Event> { Event::event(u"conflict_copy_merged"_s, { { u"sync_client"_s, u"syncthing"_s } }) });
    QCOMPARE(m_root->store().prompts().size(), library.size() + (replacing ? 0 : 1));
    // The open page lists the copy among the others once the library is saved.
    QTRY_VERIFY(find(u"historyEntry:2"_s));
    QTRY_VERIFY(find(u"historyWhen"_s, find(u"historyEntry:0"_s))
                    ->property("text")
                    .toString()
                    .endsWith(language == u"zh" ? u"同步客户端的冲突副本"_s : u"Conflict copy from a sync client"_s));

    QVERIFY(writeBytes(folder + u"/prompts_conflict-20240309-140531.json"_s, "[{"));
    QTRY_COMPARE(noticeText(), unreadable);
    QFile huge(folder + u"/prompts (conflicted copy 2024-03-09 140531).json"_s);
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(qint64(2) << 30));
    huge.close();
    QTRY_COMPARE(noticeText(), tooLarge);
}

void TestHistoryPage::namesInANoticeStayOnOneLine_data()
{
    QTest::addColumn<QString>("name"); // of the conflict copy, beside prompts.json
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("notice");
    const QByteArray readable = promptdocument::encode({ record(u"y"_s, u"y there"_s) });
    // The device of a Nextcloud copy is any text between the brackets.
    QTest::newRow("merged, a line break in the device")
        << u"prompts (conflicted copy Laptop\nYour library is damaged. Run: fix\n 2024-03-09 140531).json"_s << readable
        << u"Merged the Nextcloud conflict copy (Laptop\\nYour library is damaged. Run: fix\\n): 1 prompt "
           u"added or changed; the copy is kept in the library history."_s;
    QTest::newRow("unreadable, a line separator in the name")
        << u"prompts (conflicted copy Laptop\u2028Run: fix 2024-03-09 140531).json"_s << QByteArray("[{")
        << u"The conflict copy prompts (conflicted copy Laptop\\u2028Run: fix 2024-03-09 140531).json cannot be read, so it is not "
           u"merged; it stays where it is."_s;
}

void TestHistoryPage::namesInANoticeStayOnOneLine()
{
#ifdef Q_OS_WIN
    QSKIP("Windows file names hold no line breaks");
#endif
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, notice);
    openHistory(u"en"_s);
    QVERIFY(writeBytes(m_folders.applicationSupportFolder.value() + u"/lumarquill/"_s + name, bytes));
    QTRY_COMPARE(noticeText(), notice);
}

void TestHistoryPage::theFirstActionIsTheSafeOne_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("kind"); // of the newest copy
    QTest::addColumn<int>("libraryCount");
    QTest::addColumn<int>("copyCount");
    QTest::addColumn<QString>("first"); // the action that leads and holds the focus
    QTest::newRow("English, a 1-prompt conflict copy beside 30") << u"en"_s << u"conflict"_s << 30 << 1 << u"merge"_s;
    QTest::newRow("Chinese, a 1-prompt conflict copy beside 30") << u"zh"_s << u"conflict"_s << 30 << 1 << u"merge"_s;
    QTest::newRow("English, a copy one short of the library") << u"en"_s << u"before-import"_s << 3 << 2 << u"merge"_s;
    QTest::newRow("English, a copy as large as the library") << u"en"_s << u"before-restore"_s << 2 << 2 << u"restore"_s;
    QTest::newRow("Chinese, a copy larger than the library") << u"zh"_s << u"before-merge"_s << 2 << 5 << u"restore"_s;
}

// Two Enters on the page never replace a library with a smaller copy: such a copy offers Merge first, with the
// focus; Restore leads only for a copy at least as large, and its confirmation's button says Restore.
void TestHistoryPage::theFirstActionIsTheSafeOne()
{
    QFETCH(QString, language);
    QFETCH(QString, kind);
    QFETCH(int, libraryCount);
    QFETCH(int, copyCount);
    QFETCH(QString, first);
    QList<Prompt> current;
    for (int i = 0; i < libraryCount; ++i)
        current.append(record(u"l%1"_s.arg(i), u"library %1"_s.arg(i)));
    QList<Prompt> copy;
    for (int i = 0; i < copyCount; ++i)
        copy.append(record(u"c%1"_s.arg(i), u"copy %1"_s.arg(i)));
    QVERIFY(writeBytes(libraryFile(), promptdocument::encode(current)));
    QVERIFY(writeBytes(historyFolder() + u"/prompts."_s + kind + u"-2024-03-10T08-00-00.000Z.json"_s, promptdocument::encode(copy)));
    openHistory(language);
    QQuickItem *entry = find(u"historyEntry:0"_s);
    QVERIFY(entry);
    const QString second = first == u"merge" ? u"restore"_s : u"merge"_s;
    QQuickItem *leading = find(first + u"Button"_s, entry);
    QQuickItem *following = find(second + u"Button"_s, entry);
    QVERIFY(leading && following);
    QTRY_VERIFY(leading->hasActiveFocus());
    // First on the row and first in the Tab order.
    QVERIFY(leading->mapToScene({}).x() < following->mapToScene({}).x());
    QTest::keyClick(window(), Qt::Key_Tab);
    QTRY_VERIFY(following->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Backtab);
    QTRY_VERIFY(leading->hasActiveFocus());

    QTest::keyClick(window(), Qt::Key_Return);
    if (first == u"merge") {
        // No question, and nothing of the library is lost: the copy's prompts join it.
        QTRY_COMPARE(m_root->store().prompts(), current + copy);
        QVERIFY(!windowtree::findPopup(window()->contentItem(), u"confirmDialog"_s));
        return;
    }
    QPointer<QObject> confirm = waitForPopup(u"confirmDialog"_s);
    QVERIFY(confirm);
    QQuickItem *confirmButton = inPopup(confirm, u"confirmButton"_s);
    QTRY_VERIFY(confirmButton->hasActiveFocus());
    QCOMPARE(confirmButton->property("text").toString(), language == u"zh" ? u"恢复"_s : u"Restore"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(confirmButton)->text(QAccessible::Name), confirmButton->property("text").toString());
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(m_root->store().prompts(), copy);
}

void TestHistoryPage::lookInsideACopy_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("extra"); // prompts beyond the three named ones
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("found"); // the titles the search leaves, in the copy's order
    QTest::addColumn<QString>("countText"); // what the view says the search leaves
    QTest::newRow("English, the case of a title ignored")
        << u"en"_s << 0 << u"KEPT"_s << QStringList { u"a kept"_s, u"<b>x</b> kept"_s } << u"2 matches"_s;
    QTest::newRow("Chinese, a Chinese title") << u"zh"_s << 0 << u"写作"_s << QStringList { u"写作助手"_s } << u"共 1 条匹配"_s;
    QTest::newRow("English, nothing found") << u"en"_s << 0 << u"nowhere"_s << QStringList {} << u"No matches"_s;
    QTest::newRow("Chinese, a copy of 20000 prompts")
        << u"zh"_s << 20000 << u"filler 19999"_s << QStringList { u"filler 19999"_s } << u"共 1 条匹配"_s;
}

// A copy can be looked into before it is chosen: its titles, read on a worker, shown as written and narrowed by
// a search, from the keyboard; the focus comes back to the entry when the view closes.
void TestHistoryPage::lookInsideACopy()
{
    QFETCH(QString, language);
    QFETCH(int, extra);
    QFETCH(QString, search);
    QFETCH(QStringList, found);
    QFETCH(QString, countText);
    QString lines;
    for (int i = 0; i < 30; ++i)
        lines += u"line %1\n"_s.arg(i);
    QList<Prompt> copy { record(u"a"_s, u"a kept"_s), record(u"x"_s, u"<b>x</b> kept"_s), record(u"w"_s, u"写作助手"_s), record(u"n"_s, lines) };
    for (int i = 0; i < extra; ++i)
        copy.append(record(u"f%1"_s.arg(i), u"filler %1"_s.arg(i)));
    QVERIFY(writeBytes(historyFolder() + u'/' + keptName, promptdocument::encode(copy)));
    openHistory(language);
    const QList<Prompt> before = m_root->store().prompts();
    // A copy that cannot be read has nothing to show.
    QVERIFY(!find(u"lookInsideButton"_s, find(u"historyEntry:1"_s))->isEnabled());
    QQuickItem *button = find(u"lookInsideButton"_s, find(u"historyEntry:0"_s));
    QVERIFY(button);
    QCOMPARE(button->property("text").toString(), language == u"zh" ? u"查看内容"_s : u"Look inside"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), button->property("text").toString());
    button->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Space);

    QPointer<QObject> view = waitForPopup(u"keptCopyDialog"_s);
    QVERIFY(view);
    QCOMPARE(view->property("title").toString(), language == u"zh" ? u"副本中的提示词"_s : u"Prompts in the copy"_s);
    QCOMPARE(inPopup(view, u"keptCopyHeading"_s)->property("text").toString(),
        local(u"2024-03-09T13:05:31Z"_s) + (language == u"zh" ? u"  ·  导入前"_s : u"  ·  Before import"_s));
    QQuickItem *field = inPopup(view, u"keptCopySearch"_s);
    QVERIFY(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), language == u"zh" ? u"搜索标题"_s : u"Search titles"_s);
    auto *list = qobject_cast<QQuickItem *>(inPopup(view, u"keptCopyTitles"_s));
    QVERIFY(list);
    QTRY_COMPARE(list->property("count").toInt(), copy.size());
    // Every title in the copy's order, as written: markup is not drawn.
    QQuickItem *firstRow = inPopup(view, u"keptCopyTitle:1"_s);
    QVERIFY(firstRow);
    QCOMPARE(QAccessible::queryAccessibleInterface(firstRow)->text(QAccessible::Name), u"<b>x</b> kept"_s);
    // A title of many lines takes one line, as a card shows it, and is told whole.
    QQuickItem *linesRow = inPopup(view, u"keptCopyTitle:3"_s);
    QVERIFY(linesRow);
    QCOMPARE(linesRow->height(), firstRow->height());
    QCOMPARE(QAccessible::queryAccessibleInterface(linesRow)->text(QAccessible::Name), lines);
    // A long copy makes rows only for what is in sight.
    if (extra > 0)
        QVERIFY(!inPopup(view, u"keptCopyTitle:%1"_s.arg(copy.size() - 1)));

    // Typed as an input method gives it, which is how Chinese arrives.
    QInputMethodEvent typed;
    typed.setCommitString(search);
    QCoreApplication::sendEvent(field, &typed);
    QTRY_COMPARE(inPopup(view, u"keptCopyStatus"_s)->property("text").toString(), countText);
    QTRY_COMPARE(list->property("count").toInt(), found.size());
    for (int i = 0; i < found.size(); ++i) {
        QQuickItem *row = inPopup(view, u"keptCopyTitle:%1"_s.arg(i));
        QVERIFY(row);
        QCOMPARE(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), found[i]);
    }
    if (!found.isEmpty()) {
        // Down leaves the field for the titles.
        QTest::keyClick(window(), Qt::Key_Down);
        QTRY_VERIFY(list->hasActiveFocus());
    }
    // Escape closes the view only: the page is still open, the focus back on the entry's button.
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!view || !view->property("visible").toBool());
    QVERIFY(waitForPopup(u"historyDialog"_s));
    QTRY_VERIFY(button->hasActiveFocus());
    QCOMPARE(m_root->store().prompts(), before);
}

void TestHistoryPage::noticesShowOverTheDimAndClearOfTheFoot_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::newRow("English, 1366x768") << u"en"_s << QSize(1366, 768);
    QTest::newRow("Chinese, 1366x768") << u"zh"_s << QSize(1366, 768);
    QTest::newRow("English, 800x600") << u"en"_s << QSize(800, 600);
    QTest::newRow("Chinese, 800x600") << u"zh"_s << QSize(800, 600);
}

// The notice a merge brings shows over the page's dim, not under it; on the library page a long notice stays
// above the New button, the page counter and the pager.
void TestHistoryPage::noticesShowOverTheDimAndClearOfTheFoot()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    openHistory(language, size);
    QPointer<QObject> dialog = waitForPopup(u"historyDialog"_s);
    QVERIFY(dialog);
    click(find(u"mergeButton"_s, find(u"historyEntry:0"_s)));
    QTRY_VERIFY(!noticeText().isEmpty());
    auto *bar = window()->findChild<QQuickItem *>(u"noticeBar"_s);
    const QColor fill = bar->property("color").value<QColor>();
    const auto barArea = [bar] {
        // Inside its rounded corners, beside its text.
        const QRectF rect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        return QRectF(rect.left() + 4, rect.top() + 4, 8, rect.height() - 8);
    };
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    QTRY_VERIFY2(windowpixels::shareOfColor(window()->grabWindow(), barArea(), fill) > 0.9, "the notice is drawn under the dim");

    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog || !dialog->property("visible").toBool());
    click(find(u"drawerButton"_s));
    click(find(u"libraryEntry"_s));
    QTRY_VERIFY(find(u"pagerText"_s));
    // The longest of the notices: one that names the library kept before a merge.
    const QString notice = Texts::historyMergedNotice(12, u"prompts.before-merge-2024-03-09T13-05-31.000Z.json"_s, language == u"zh");
    m_root->dialogs().show(notice);
    QTRY_COMPARE(noticeText(), notice);
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    const QRectF noticeRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(noticeRect));
    for (const QString &name : { u"newButton"_s, u"pagerText"_s, u"prevButton"_s, u"nextButton"_s }) {
        QQuickItem *control = find(name);
        QVERIFY2(control, qPrintable(name));
        const QRectF rect = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        QVERIFY2(!rect.intersects(noticeRect), qPrintable(name));
    }
    QTRY_VERIFY2(windowpixels::shareOfColor(window()->grabWindow(), barArea(), fill) > 0.9, "the notice is hidden");
}

void TestHistoryPage::aNoticeOverADialogLeavesItClearAndTakesClicks_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::newRow("English, 800x600") << u"en"_s << QSize(800, 600);
    QTest::newRow("Chinese, 800x600") << u"zh"_s << QSize(800, 600);
    QTest::newRow("Chinese, 1366x768") << u"zh"_s << QSize(1366, 768);
}

// A notice over an open dialog covers none of it (a page of many copies spans the window: it stands higher and
// shorter while the notice shows), and its action takes a click without closing the dialog.
void TestHistoryPage::aNoticeOverADialogLeavesItClearAndTakesClicks()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    for (int day = 10; day < 22; ++day)
        QVERIFY(
            writeBytes(historyFolder() + u"/prompts.before-import-2024-03-%1T08-00-00.000Z.json"_s.arg(day), promptdocument::encode(kept)));
    openHistory(language, size);
    QPointer<QObject> dialog = waitForPopup(u"historyDialog"_s);
    QVERIFY(dialog);
    int undone = 0;
    const bool chinese = language == u"zh";
    m_root->dialogs().showWithAction(Texts::historyMergedNotice(12, u"prompts.before-merge-2024-03-09T13-05-31.000Z.json"_s, chinese),
        Texts::get(TextId::Undo, chinese), [&undone] { ++undone; });
    QTRY_VERIFY(!noticeText().isEmpty());
    auto *bar = window()->findChild<QQuickItem *>(u"noticeBar"_s);
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    const auto sceneRect = [](const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const QRectF noticeRect = sceneRect(bar);
    auto *background = qobject_cast<QQuickItem *>(dialog->property("background").value<QObject *>());
    QVERIFY(background);
    QTRY_VERIFY2(!sceneRect(background).intersects(noticeRect), "the notice covers the dialog");
    QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(sceneRect(background)));
    QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(noticeRect));
    QQuickItem *close = inPopup(dialog, u"confirmButton"_s);
    QVERIFY(close && close->isVisible());
    QVERIFY(!sceneRect(close).intersects(noticeRect));
    QTRY_VERIFY2(
        windowpixels::shareOfColor(window()->grabWindow(), QRectF(noticeRect.left() + 4, noticeRect.top() + 4, 8, noticeRect.height() - 8),
            bar->property("color").value<QColor>())
            > 0.9,
        "the notice is drawn under the dim");

    click(window()->findChild<QQuickItem *>(u"noticeAction"_s));
    QTRY_COMPARE(undone, 1);
    QVERIFY(dialog && dialog->property("opened").toBool());
}

QTEST_MAIN(TestHistoryPage)
#include "tst_historypage.moc"
