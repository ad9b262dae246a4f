// The real window prints no QML warning while a person goes about it: any warning of our QML (a binding loop, a
// shortcut that binds only one of a key's sequences) fails the test,
// from the window's creation on, in both languages. And the picker marks one row only, the selected one,
// which the pointer moves as the arrow keys do.
#include "approot.h"
#include "pickercontroller.h"

#include "l10n/localecontroller.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "store/promptstore.h"
#include "storetesthelpers.h"

#include <QColor>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <functional>

#include "windowtree.h"

Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
using storetest::makePrompt;

class TestQuietViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editorOpensWithoutWarnings_data();
    void editorOpensWithoutWarnings();
    void drawerAndNoticeWithoutWarnings_data();
    void drawerAndNoticeWithoutWarnings();
    void pickerMarksOnlyTheSelectedRow_data();
    void pickerMarksOnlyTheSelectedRow();

private:
    [[nodiscard]] QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().value(0)); }
    [[nodiscard]] QQuickWindow *picker() const { return window()->findChild<QQuickWindow *>(QStringLiteral("pickerWindow")); }
    [[nodiscard]] QQuickItem *find(const QString &name) const { return windowtree::findVisible(window()->contentItem(), name); }
    void setLanguage(const QString &language);
    void click(QQuickItem *item);
    [[nodiscard]] QObject *waitForPopup(const QString &name) const;
    // The rows of the picker's list drawn with a fill: the marked ones.
    [[nodiscard]] QStringList markedRows() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    storetest::TestFolders m_folders;
    storetest::TestClipboard m_clipboard;
    std::unique_ptr<AppRoot> m_root;
};

void TestQuietViews::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    Platform::instance().registerSystemFacilities();
    LogService::instance().init();
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void TestQuietViews::init()
{
    // Every warning of our QML, however it is worded, but one: Qt Quick Controls reads the drawer's name for
    // screen readers from an Accessible attached to the drawer itself, a popup, and warns that it is no item.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:/(?!.*AppDrawer: Accessible must be attached to an Item)")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("[Bb]inding loop")));
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + QStringLiteral("/data");
    m_folders.documentsFolder = m_dir->path() + QStringLiteral("/Documents");
    m_clipboard = {};
    m_root = std::make_unique<AppRoot>(AppRoot::Options { .clipboard = &m_clipboard, .folders = &m_folders });
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_VERIFY(m_root->store().isLoaded());
    QTRY_VERIFY(m_root->localeController().isLoaded());
}

void TestQuietViews::cleanup()
{
    m_root.reset();
}

void TestQuietViews::setLanguage(const QString &language)
{
    QSignalSpy stored(&m_root->localeController(), &LocaleController::changed);
    QVERIFY(m_root->localeController().setChoice(language));
    QTRY_VERIFY(!stored.isEmpty());
    QTRY_COMPARE(find(QStringLiteral("newButton"))->property("text").toString(),
        language == QStringLiteral("zh") ? QStringLiteral("新建") : QStringLiteral("New"));
}

void TestQuietViews::click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    QTest::mouseClick(window(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

QObject *TestQuietViews::waitForPopup(const QString &name) const
{
    QObject *popup = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            popup = windowtree::findPopup(window()->contentItem(), name);
            return popup && popup->property("opened").toBool();
        },
        5000));
    return popup && popup->property("opened").toBool() ? popup : nullptr;
}

void TestQuietViews::editorOpensWithoutWarnings_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("edit"); // an existing prompt, else a new one
    QTest::addColumn<int>("lines"); // of the content the editor opens with, or types

    for (const QString &language : { QStringLiteral("en"), QStringLiteral("zh") }) {
        QTest::addRow("%s, new", qPrintable(language)) << language << false << 1;
        QTest::addRow("%s, edit a short prompt", qPrintable(language)) << language << true << 1;
        // Taller than the field: the field scrolls, its scroll bar shows.
        QTest::addRow("%s, edit a long prompt", qPrintable(language)) << language << true << 40;
        QTest::addRow("%s, edit a very long prompt", qPrintable(language)) << language << true << 3000;
    }
}

void TestQuietViews::editorOpensWithoutWarnings()
{
    QFETCH(QString, language);
    QFETCH(bool, edit);
    QFETCH(int, lines);
    setLanguage(language);
    QStringList content;
    for (int i = 1; i <= lines; ++i)
        content << QStringLiteral("Line %1 of a prompt that is long enough to wrap at the width of the editor's field, 第%1行").arg(i);
    m_root->store().addPrompt(
        makePrompt(QStringLiteral("p"), QStringLiteral("Prompt"), { QStringLiteral("tag") }, false, content.join(u'\n')));

    for (int opening = 0; opening < 2; ++opening) {
        if (edit) {
            QTRY_VERIFY(find(QStringLiteral("promptCard:p")));
            click(find(QStringLiteral("promptCard:p"))->findChild<QQuickItem *>(QStringLiteral("menuButton")));
            QVERIFY(waitForPopup(QStringLiteral("cardMenu")));
            click(find(QStringLiteral("editItem")));
        } else {
            click(find(QStringLiteral("newButton")));
        }
        const QPointer<QObject> editor = waitForPopup(QStringLiteral("editorDialog"));
        QVERIFY(editor);
        QQuickItem *field = find(QStringLiteral("contentField"));
        QVERIFY(field);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        // Typing lines in grows the field until it scrolls.
        for (int i = 0; i < 12; ++i) {
            for (const QChar character : QStringLiteral("words that wrap "))
                QTest::sendKeyEvent(QTest::Click, window(), character.isLetter() ? Qt::Key(character.toUpper().unicode()) : Qt::Key_Space,
                    QString(character), Qt::NoModifier);
            QTest::keyClick(window(), Qt::Key_Return);
        }
        QVERIFY(QQuickTest::qWaitForPolish(window()));
        // The window made small and large again around the open editor: the field follows its width each time.
        const QSize size = window()->size();
        for (const QSize to : { QSize(800, 600), size }) {
            window()->resize(to);
            QTRY_COMPARE(window()->size(), to);
            QVERIFY(QQuickTest::qWaitForPolish(window()));
        }
        click(find(QStringLiteral("cancelButton")));
        QTRY_VERIFY(!editor || !editor->property("visible").toBool());
    }
}

void TestQuietViews::drawerAndNoticeWithoutWarnings_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Chinese") << QStringLiteral("zh");
}

void TestQuietViews::drawerAndNoticeWithoutWarnings()
{
    QFETCH(QString, language);
    setLanguage(language);
    click(find(QStringLiteral("drawerButton")));
    QObject *drawer = waitForPopup(QStringLiteral("drawer"));
    QVERIFY(drawer);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!drawer->property("visible").toBool());

    // A deletion's notice, which offers Undo with its key.
    m_root->store().addPrompt(makePrompt(QStringLiteral("p"), QStringLiteral("Prompt"), {}, false, QStringLiteral("Text")));
    QTRY_VERIFY(find(QStringLiteral("promptCard:p")));
    click(find(QStringLiteral("promptCard:p"))->findChild<QQuickItem *>(QStringLiteral("menuButton")));
    QVERIFY(waitForPopup(QStringLiteral("cardMenu")));
    click(find(QStringLiteral("deleteItem")));
    QVERIFY(waitForPopup(QStringLiteral("confirmDialog")));
    click(find(QStringLiteral("confirmButton")));
    QTRY_VERIFY(m_root->store().prompts().isEmpty());
    QTRY_VERIFY(find(QStringLiteral("noticeAction")));
}

QStringList TestQuietViews::markedRows() const
{
    QStringList marked;
    QList<QQuickItem *> items;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        items << item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(picker()->contentItem());
    for (QQuickItem *item : items) {
        const QString name = item->objectName();
        if (!name.startsWith(QStringLiteral("pickerResult:")) || !item->isVisible())
            continue;
        auto *background = item->property("background").value<QQuickItem *>();
        if (background && background->property("color").value<QColor>().alpha() > 0)
            marked << name.mid(name.indexOf(u':') + 1);
    }
    marked.sort();
    return marked;
}

void TestQuietViews::pickerMarksOnlyTheSelectedRow_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Chinese") << QStringLiteral("zh");
}

void TestQuietViews::pickerMarksOnlyTheSelectedRow()
{
    QFETCH(QString, language);
    setLanguage(language);
    for (int i = 1; i <= 20; ++i)
        m_root->store().addPrompt(makePrompt(QStringLiteral("n%1").arg(i), QStringLiteral("Meeting note %1").arg(i), {}, false,
            QStringLiteral("Notes of meeting %1").arg(i)));
    m_root->picker().open(QString::fromLatin1(PickerController::fromWindow));
    QTRY_VERIFY(picker()->isVisible());
    QTRY_VERIFY(!m_root->picker().isPending());
    QTRY_VERIFY(windowtree::findVisible(picker()->contentItem(), QStringLiteral("pickerResult:3")));
    QVERIFY(QQuickTest::qWaitForPolish(picker()));
    QTRY_COMPARE(markedRows(), QStringList { QStringLiteral("0") });

    // The pointer onto the third row: it is selected, and it alone is marked.
    const auto rowCentre = [this](int index) {
        QQuickItem *row = windowtree::findVisible(picker()->contentItem(), QStringLiteral("pickerResult:%1").arg(index));
        return row ? row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint() : QPoint();
    };
    // From the picker's corner, beside the list, onto the row and across it.
    QTest::mouseMove(picker(), QPoint(4, 4));
    QTest::mouseMove(picker(), rowCentre(2) - QPoint(0, 4));
    QTest::mouseMove(picker(), rowCentre(2));
    QTRY_COMPARE(m_root->picker().currentIndex(), 2);
    QTRY_COMPARE(markedRows(), QStringList { QStringLiteral("2") });

    // The arrow key moves on from there; the row under the pointer is no longer marked.
    QTest::keyClick(picker(), Qt::Key_Down);
    QTRY_COMPARE(m_root->picker().currentIndex(), 3);
    QTRY_COMPARE(markedRows(), QStringList { QStringLiteral("3") });

    // Scrolled to its end, the row the pointer moves onto is the one selected.
    QTest::keyClick(picker(), Qt::Key_End);
    QTRY_COMPARE(m_root->picker().currentIndex(), 19);
    QTRY_VERIFY(windowtree::findVisible(picker()->contentItem(), QStringLiteral("pickerResult:17")));
    QVERIFY(QQuickTest::qWaitForPolish(picker()));
    QTest::mouseMove(picker(), rowCentre(17) - QPoint(0, 4));
    QTest::mouseMove(picker(), rowCentre(17));
    QTRY_COMPARE(m_root->picker().currentIndex(), 17);
    QTRY_COMPARE(markedRows(), QStringList {QStringLiteral("17")});

    // Opened again under a pointer at rest, it starts on its first row: only a moving pointer selects.
    QTest::keyClick(picker(), Qt::Key_Escape);
    QTRY_VERIFY(!picker()->isVisible());
    m_root->picker().open(QString::fromLatin1(PickerController::fromWindow));
    QTRY_VERIFY(picker()->isVisible());
    QTRY_VERIFY(!m_root->picker().isPending());
    QVERIFY(QQuickTest::qWaitForPolish(picker()));
    QTest::qWait(100);
    QCOMPARE(m_root->picker().currentIndex(), 0);
    QTRY_COMPARE(markedRows(), QStringList { QStringLiteral("0") });
    QTest::keyClick(picker(), Qt::Key_Escape);
}

QTEST_MAIN(TestQuietViews)
#include "tst_quietviews.moc"
