// Data is shown as written on every surface of the real window. A record, its tags, a conflict copy's file and
// device names and a folder path all hold markup (an <img> naming a server of the test's own on 127.0.0.1, bold,
// italics, line breaks), and so does the name of a desktop shortcut another program made; each surface is opened
// and every text item of every window (the picker's and its toast's too) is walked: none draws that
// markup, the data shows literally, and the server is never asked for the image.
#include "approot.h"
#include "fakedesktopkeybinding.h"
#include "fakeglobalshortcut.h"
#include "fakewindowpaster.h"
#include "pickercontroller.h"

#include "l10n/localecontroller.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "store/promptdocument.h"
#include "store/promptstore.h"
#include "storetesthelpers.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QtQuickTest/quicktest.h>

#include "windowtree.h"

Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
using namespace storetest;
using namespace Qt::StringLiterals;

namespace
{
#ifdef Q_OS_WIN
// Windows allows no "<" or ">" in a file name: there the record alone carries markup.
constexpr bool namesHoldMarkup = false;
#else
constexpr bool namesHoldMarkup = true;
#endif

// Text.PlainText and Text.AutoText (TextEdit's values are the same).
constexpr int plainText = 0;
constexpr int autoText = 2;

// Markup that only the data carries: the program's own (the picker's marks of matched words) uses none of it.
bool holdsDataMarkup(const QString &text)
{
    for (const QString &tag : { u"<img"_s, u"<i>"_s, u"<br>"_s, u"<b>Marked"_s, u"<b>Dev"_s }) {
        if (text.contains(tag))
            return true;
    }
    return false;
}

// Whether the item draws its text as markup: Qt guesses for AutoText from the text's first line.
bool drawsMarkup(const QQuickItem *item)
{
    const int format = item->property("textFormat").toInt();
    return format != plainText && (format != autoText || Qt::mightBeRichText(item->property("text").toString()));
}

// Text, Label, TextEdit, TextArea, and the single-line fields (always plain, with no textFormat).
bool isTextItem(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

QString describe(const QQuickItem *item)
{
    QStringList path;
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->objectName().isEmpty())
            path.prepend(at->objectName());
    }
    return QString::fromLatin1(item->metaObject()->className()) + u" in "_s + path.join(u'/') + u": "_s + item->property("text").toString();
}

void walk(QQuickItem *item, const std::function<void(QQuickItem *)> &visit)
{
    visit(item);
    for (QQuickItem *child : item->childItems())
        walk(child, visit);
}
}

class TestPlainText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everySurfaceShowsDataAsWritten_data();
    void everySurfaceShowsDataAsWritten();
    void pickerRowKeepsSpacingAsWritten_data();
    void pickerRowKeepsSpacingAsWritten();

private:
    [[nodiscard]] QQuickWindow *window() const;
    [[nodiscard]] QQuickWindow *picker() const;
    [[nodiscard]] QQuickItem *find(const QString &name) const;
    [[nodiscard]] QPointer<QObject> waitForPopup(const QString &name);
    void click(QQuickItem *item);
    void open(const QString &surface);
    // Every text item of every window that draws data markup.
    [[nodiscard]] QStringList markupDrawn() const;
    // Whether some text item of the window shows the fragment as written: plain, or escaped where the item draws
    // markup.
    [[nodiscard]] static bool shownAsWritten(QQuickWindow *window, const QString &fragment);
    [[nodiscard]] QString image(const QString &name) const;

    QTcpServer m_images;
    int m_imageRequests = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    TestFolders m_folders;
    TestClipboard m_clipboard;
    FakeGlobalShortcut m_shortcut;
    FakeWindowPaster m_paster;
    FakeDesktopKeybinding m_gnome;
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
    std::unique_ptr<AppRoot> m_root;
    QString m_title;
    QString m_content;
    QStringList m_tags;
};

void TestPlainText::initTestCase()
{
    QQuickStyle::setStyle(u"Material"_s);
    Platform::instance().registerSystemFacilities();
    LogService::instance().init();
    QVERIFY(m_images.listen(QHostAddress::LocalHost));
    connect(&m_images, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_images.nextPendingConnection()) {
            ++m_imageRequests;
            socket->close();
            socket->deleteLater();
        }
    });
    m_title = image(u"title"_s) + u"<b>Marked</b> title that runs on well past the width of its card, so that the card cuts it short"_s;
    m_content = image(u"content"_s) + u"<i>Body</i><br>about {topic}"_s;
    m_tags = QStringList { image(u"tag"_s), u"<i>tag</i><br>"_s };
}

void TestPlainText::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A folder name (so every path in it) with markup of its own.
    const QString home = m_dir->path() + (namesHoldMarkup ? u"/<i>home<br>"_s : u"/home"_s);
    m_folders.applicationSupportFolder = home + u"/data"_s;
    m_folders.documentsFolder = home + u"/Documents"_s;
    m_folders.downloadsFolder = home + u"/Downloads"_s;
    m_clipboard = {};
    m_gnome = {};
    // The desktop already runs something of another program's on the picker's combination.
    m_gnome.usedBy.insert(u"Ctrl+Alt+P"_s, u"<b>Dev<br>"_s + image(u"shortcut"_s));
    m_imageRequests = 0;
    const QString folder = m_folders.applicationSupportFolder.value() + u"/lumarquill"_s;
    QVERIFY(writeBytes(folder + u"/prompts.json"_s,
        promptdocument::encode(
            { makePrompt(u"m"_s, m_title, m_tags, false, m_content), makePrompt(u"p"_s, u"Plain"_s, {}, false, u"plain"_s) })));
    QVERIFY(writeBytes(folder + u"/history/prompts.before-import-2024-03-09T13-05-31.000Z.json"_s,
        promptdocument::encode({ makePrompt(u"m"_s, m_title, m_tags, false, m_content) })));
    m_analytics = RecordingAnalyticsClient::install();
    m_root = std::make_unique<AppRoot>(AppRoot::Options {
        .clipboard = &m_clipboard, .folders = &m_folders, .shortcut = &m_shortcut, .paster = &m_paster, .keybinding = &m_gnome });
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_VERIFY(m_root->store().isLoaded());
    QTRY_VERIFY(m_root->localeController().isLoaded());
    QTRY_VERIFY(find(u"promptCard:m"_s));
}

void TestPlainText::cleanup()
{
    m_root.reset();
}

QString TestPlainText::image(const QString &name) const
{
    return u"<img src=\"http://127.0.0.1:%1/%2.png\">"_s.arg(m_images.serverPort()).arg(name);
}

QQuickWindow *TestPlainText::window() const
{
    return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().constFirst());
}

QQuickWindow *TestPlainText::picker() const
{
    return window()->findChild<QQuickWindow *>(u"pickerWindow"_s);
}

QQuickItem *TestPlainText::find(const QString &name) const
{
    for (QQuickWindow *shown : { window(), picker() }) {
        if (QQuickItem *item = shown ? windowtree::findVisible(shown->contentItem(), name) : nullptr)
            return item;
    }
    return nullptr;
}

QPointer<QObject> TestPlainText::waitForPopup(const QString &name)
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

void TestPlainText::click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    if (item->mapToScene(QPointF(0, item->height())).y() > window()->height()) {
        // Below the fold of the settings page: the keyboard reaches it, and the page scrolls to it.
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Space);
        return;
    }
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
}

QStringList TestPlainText::markupDrawn() const
{
    QStringList found;
    for (QWindow *each : QGuiApplication::topLevelWindows()) {
        auto *shown = qobject_cast<QQuickWindow *>(each);
        if (!shown)
            continue;
        walk(shown->contentItem(), [&found](QQuickItem *item) {
            if (isTextItem(item) && drawsMarkup(item) && holdsDataMarkup(item->property("text").toString()))
                found << describe(item);
        });
    }
    return found;
}

bool TestPlainText::shownAsWritten(QQuickWindow *window, const QString &fragment)
{
    bool shown = false;
    walk(window->contentItem(), [&](QQuickItem *item) {
        if (isTextItem(item) && item->isVisible())
            shown = shown || item->property("text").toString().contains(drawsMarkup(item) ? fragment.toHtmlEscaped() : fragment);
    });
    return shown;
}

void TestPlainText::open(const QString &surface)
{
    const QString folder = m_folders.applicationSupportFolder.value() + u"/lumarquill"_s;
    if (surface == u"library page") {
        return;
    } else if (surface == u"title tooltip") {
        QQuickItem *title = find(u"promptCard:m"_s)->findChild<QQuickItem *>(u"cardTitle"_s);
        QVERIFY(title);
        QTRY_VERIFY(title->property("truncated").toBool());
        // From outside the card onto its title, so the title sees the pointer come whatever the last test left.
        QTest::mouseMove(window(), QPoint(1, 1));
        const QPoint onTitle = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
        QTest::mouseMove(window(), onTitle);
        // The shared tooltip shows in the overlay, after its delay. The pointer stirs on the title meanwhile, as a
        // hand does, so a hover the window missed still comes.
        int stir = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (++stir % 20 == 0)
                    QTest::mouseMove(window(), onTitle + QPoint((stir / 20) % 2, 0));
                bool open = false;
                walk(window()->contentItem(), [&](QQuickItem *item) {
                    open = open || (item->parent() && item->parent()->inherits("QQuickToolTip") && item->isVisible());
                });
                return open;
            },
            15000));
    } else if (surface == u"card menu" || surface == u"editor" || surface == u"delete confirmation") {
        click(find(u"promptCard:m"_s)->findChild<QQuickItem *>(u"menuButton"_s));
        QVERIFY(waitForPopup(u"cardMenu"_s));
        if (surface == u"editor") {
            click(find(u"editItem"_s));
            QVERIFY(waitForPopup(u"editorDialog"_s));
        } else if (surface == u"delete confirmation") {
            click(find(u"deleteItem"_s));
            QVERIFY(waitForPopup(u"confirmDialog"_s));
        }
    } else if (surface == u"fill dialog") {
        click(find(u"promptCard:m"_s)->findChild<QQuickItem *>(u"variablesButton"_s));
        QVERIFY(waitForPopup(u"variablesDialog"_s));
    } else if (surface == u"picker" || surface == u"picker fill") {
        m_shortcut.press();
        QTRY_VERIFY(picker()->isVisible());
        for (const char c : QByteArray("marked"))
            QTest::keyClick(picker(), c);
        QTRY_COMPARE(m_root->picker().currentTitle(), m_title);
        if (surface == u"picker fill") {
            QTest::keyClick(picker(), Qt::Key_Return);
            QTRY_VERIFY(find(u"pickerField:topic"_s));
        }
    } else if (surface == u"picker toast") {
        m_shortcut.press();
        QTRY_VERIFY(picker()->isVisible());
        for (const char c : QByteArray("plain"))
            QTest::keyClick(picker(), c);
        QTRY_COMPARE(m_root->picker().currentTitle(), u"Plain"_s);
        QTest::keyClick(picker(), Qt::Key_Return);
        QTRY_VERIFY(m_clipboard.texts.contains(u"plain"_s));
        QTRY_VERIFY(window()->findChild<QQuickWindow *>(u"pickerToast"_s)->isVisible());
    } else if (surface == u"GNOME shortcut taken") {
        open(u"settings page"_s);
        click(find(u"addToGnome"_s));
        QTRY_VERIFY(find(u"gnomeStatus"_s)->property("text").toString().contains(u"Ctrl+Alt+P"_s));
    } else if (surface == u"history page" || surface == u"settings page") {
        click(find(u"drawerButton"_s));
        click(find(u"settingsEntry"_s));
        QTRY_VERIFY(find(u"settingsPage"_s));
        if (surface == u"history page") {
            click(find(u"historyButton"_s));
            QTRY_VERIFY(find(u"historyEntry:0"_s));
        }
    } else if (surface == u"unreadable conflict copy") {
        QVERIFY(writeBytes(folder + u"/prompts (<i>Lap<br>'s conflicted copy 2024-03-09).json"_s, "[{"));
        QTRY_VERIFY(find(u"noticeText"_s));
    } else if (surface == u"merged conflict copy") {
        QVERIFY(writeBytes(folder + u"/prompts (<b>Dev<br>'s conflicted copy 2024-03-10).json"_s,
            promptdocument::encode({ makePrompt(u"d"_s, u"From the other device"_s, {}, false, u"there"_s) })));
        QTRY_VERIFY(find(u"noticeText"_s));
    } else if (surface == u"export notice") {
        click(find(u"exportAction"_s));
        QTRY_VERIFY(find(u"noticeText"_s));
    } else {
        QFAIL(qPrintable(u"no such surface: "_s + surface));
    }
}

void TestPlainText::everySurfaceShowsDataAsWritten_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QStringList>("shows"); // fragments of data the surface shows as written

    const QString title = u"<b>Marked</b> title"_s;
    QTest::newRow("library page: cards and tag filters")
        << u"library page"_s << QStringList { title, u"<i>Body</i><br>"_s, u"<i>tag</i><br>"_s };
    QTest::newRow("a cut title's tooltip") << u"title tooltip"_s << QStringList { u"so that the card cuts it short"_s };
    QTest::newRow("card menu") << u"card menu"_s << QStringList { title };
    QTest::newRow("editor") << u"editor"_s << QStringList { u"<i>Body</i><br>about {topic}"_s, u"<i>tag</i><br>"_s };
    QTest::newRow("fill dialog") << u"fill dialog"_s << QStringList { u"topic"_s };
    QTest::newRow("delete confirmation") << u"delete confirmation"_s << QStringList { u"Delete \""_s + image(u"title"_s) + title };
    // The results mark the matched word in the title (the one markup drawn); the tags show escaped.
    QTest::newRow("picker results") << u"picker"_s << QStringList { u"<i>tag</i><br>"_s };
    QTest::newRow("picker fields") << u"picker fill"_s << QStringList { title };
    QTest::newRow("history page") << u"history page"_s << QStringList {};
    QTest::newRow("settings page") << u"settings page"_s << QStringList {};
    QTest::newRow("notice of an unreadable conflict copy")
        << u"unreadable conflict copy"_s << QStringList { u"(<i>Lap<br>'s conflicted"_s };
    QTest::newRow("notice of a merged conflict copy") << u"merged conflict copy"_s << QStringList { u"(<b>Dev<br>)"_s };
    QTest::newRow("picker toast") << u"picker toast"_s << QStringList {};
    QTest::newRow("GNOME shortcut taken by another's") << u"GNOME shortcut taken"_s << QStringList { u"“<b>Dev<br><img"_s };
    QTest::newRow("export notice with its path") << u"export notice"_s << QStringList { u"/<i>home<br>/Downloads"_s };
}

void TestPlainText::everySurfaceShowsDataAsWritten()
{
    QFETCH(QString, surface);
    QFETCH(QStringList, shows);

    if (!namesHoldMarkup && (surface.contains(u"conflict copy") || surface == u"export notice"))
        QSKIP("Windows allows no < or > in file and folder names");
    open(surface);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    QQuickWindow *shown = surface.startsWith(u"picker") ? picker() : window();
    for (const QString &fragment : shows)
        QTRY_VERIFY2(shownAsWritten(shown, fragment), qPrintable(fragment));
    const QStringList drawn = markupDrawn();
    QVERIFY2(drawn.isEmpty(), qPrintable(drawn.join(u"\n"_s)));
    // Nothing was fetched: a request starts as the text is laid out, long before the surface has opened.
    QCoreApplication::processEvents();
    QCOMPARE(m_imageRequests, 0);
}

void TestPlainText::pickerRowKeepsSpacingAsWritten_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownAs"); // what the row shows: a NUL as the replacement mark, with what follows it

    QTest::newRow("runs of spaces") << u"two  spaces,   three"_s << u"two  spaces,   three"_s;
    QTest::newRow("spaces at both ends") << u"  ends  "_s << u"  ends  "_s;
    QTest::newRow("a tab") << u"a\tb"_s << u"a\tb"_s;
    QTest::newRow("a NUL, and what follows it")
        << u"shown"_s + QChar(0) + u" and this too"_s << u"shown"_s + QChar(QChar::ReplacementCharacter) + u" and this too"_s;
}

void TestPlainText::pickerRowKeepsSpacingAsWritten()
{
    QFETCH(QString, title);
    QFETCH(QString, shownAs);

    // The query matches the content only, so the title's row carries no mark and draws exactly what it holds.
    m_root->store().addPrompt(makePrompt(u"s"_s, title, {}, false, u"zebra"_s));
    m_shortcut.press();
    QTRY_VERIFY(picker()->isVisible());
    for (const char c : QByteArray("zebra"))
        QTest::keyClick(picker(), c);
    QTRY_COMPARE(m_root->picker().currentTitle(), title);
    // The row's title, found afresh at each look: the list may make the row anew as it settles.
    const auto shownTitle = [this]() -> QQuickItem * {
        QQuickItem *row = find(u"pickerResult:0"_s);
        auto *content = row ? row->property("contentItem").value<QQuickItem *>() : nullptr;
        return content && !content->childItems().isEmpty() ? content->childItems().constFirst() : nullptr;
    };
    QTRY_VERIFY(shownTitle());

    // The same text and font as plain text, as the library page's card shows a title: the same width.
    QQmlComponent component(&m_root->engine());
    component.setData("import QtQuick\nText { textFormat: Text.PlainText }", QUrl());
    std::unique_ptr<QObject> plain(component.create());
    QVERIFY2(plain, qPrintable(component.errorString()));
    QQuickItem *shown = shownTitle();
    QVERIFY(shown);
    plain->setProperty("font", shown->property("font"));
    plain->setProperty("text", shownAs);
    const auto shownWidth = [&] {
        QQuickItem *now = shownTitle();
        return now ? now->property("implicitWidth").toReal() : -1.0;
    };
    QTRY_COMPARE(shownWidth(), plain->property("implicitWidth").toReal());
}

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
