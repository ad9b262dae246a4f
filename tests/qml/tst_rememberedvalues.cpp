// The values last typed for a variable, offered under its field in the fill dialog and in the quick picker, in
// the real window (offscreen), in both languages: taken with a click or with Down and Enter, fields still empty
// at the start, kept only once a fill is copied, never in the prompt file or an analytics event; the settings
// switch stops it, and Forget erases them.
#include "approot.h"
#include "fakeglobalshortcut.h"
#include "fakewindowpaster.h"
#include "memorysettingsstore.h"
#include "pickercontroller.h"
#include "pickerpaste.h"

#include "l10n/localecontroller.h"
#include "picker/templatevalues.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "store/promptstore.h"
#include "storetesthelpers.h"

#include <QAccessible>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include "windowtree.h"

// The QML module is linked in statically, and nothing in the C++ names its plugin class; this
// import keeps it in the test binary so that the engine can find the module.
Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
using namespace Qt::StringLiterals;
using Event = RecordedAnalyticsEvent;
using storetest::makePrompt;

namespace
{
// {text} stands twice and {lang} once: "hello" and "French" must give "Translate hello into
// French, keep hello short", one typed value filling both places. None of the values the tests
// type occurs in this sentence, which checkValuesStayedHere() relies on when it searches the
// prompt file for them.
const QString translateContent = u"Translate {text} into {lang}, keep {text} short"_s;
}

// Each data row runs between its own init() and cleanup(), with a new AppRoot, new settings and an
// empty folder, so a value remembered in one row cannot be offered in the next.
class TestRememberedValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fillDialogOffersTheValuesLastUsed_data();
    void fillDialogOffersTheValuesLastUsed();
    void pickerOffersTheValuesLastUsed_data();
    void pickerOffersTheValuesLastUsed();
    void cancelledFillKeepsNothing();
    void settingsSwitchAndForget_data();
    void settingsSwitchAndForget();

private:
    [[nodiscard]] QQuickWindow *window() const;
    [[nodiscard]] QQuickWindow *picker() const;
    [[nodiscard]] QQuickItem *find(const QString &name) const;
    [[nodiscard]] QString textOf(const QString &name) const;
    void setLanguage(const QString &language);
    void click(QQuickWindow *window, QQuickItem *item);
    // Through the drawer, which a wide window shows without its button.
    void goTo(const QString &entry);
    void key(QQuickWindow *window, Qt::Key key);
    void typeInto(QQuickWindow *window, const QString &fieldName, const QString &text);
    // A QPointer, because closing may destroy the dialog: callers take either a null pointer or a
    // hidden dialog as closed.
    QPointer<QObject> openFillDialog();
    void openPickerFields();
    // The values shown under the field of name, top to bottom, and what a screen reader is told of them.
    [[nodiscard]] QStringList offered(const QString &name) const;
    void checkAccessible(const QString &name, const QStringList &values, const QString &listName) const;
    // Nothing typed reached an analytics event or the prompt file.
    void checkValuesStayedHere(const QStringList &values);

    // The folder and the fakes are declared before m_root, which holds pointers to them, so they
    // are destroyed after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    storetest::TestFolders m_folders;
    storetest::TestClipboard m_clipboard;
    FakeGlobalShortcut m_shortcut;
    FakeWindowPaster m_paster;
    std::unique_ptr<AppRoot> m_root;
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
};

void TestRememberedValues::initTestCase()
{
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded, so it is
    // set here, ahead of the first AppRoot.
    QQuickStyle::setStyle(u"Material"_s);
    Platform::instance().registerSystemFacilities();
    LogService::instance().init();
    // Windows come and go between the rows; with the default, closing the last one would ask the
    // application to quit while later rows still need its event loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void TestRememberedValues::init()
{
    // Replacing the old QTemporaryDir deletes its folder with all files in it. The AppRoot that
    // used it is gone by then: cleanup() has reset it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + u"/data"_s;
    m_folders.documentsFolder = m_dir->path() + u"/Documents"_s;
    // Settings are kept in memory and replaced before the AppRoot is built, so what an earlier row
    // stored, such as the switch's value, is not there at the start.
    Platform::instance().setSettings(std::make_unique<MemorySettingsStore>());
    m_clipboard = {};
    // The shortcut is not rebuilt as the clipboard and the paster are; only its focus is set again
    // for each row.
    m_shortcut.focus = FakeGlobalShortcut::otherProgram;
    m_paster = {};
    // Set after the reset above, which would otherwise clear the pointer again.
    m_paster.desktop = &m_shortcut;
    // Installed before the AppRoot, so that the recorder is in place when the program starts up.
    m_analytics = RecordingAnalyticsClient::install();
    m_root = std::make_unique<AppRoot>(
        AppRoot::Options { .clipboard = &m_clipboard, .folders = &m_folders, .shortcut = &m_shortcut, .paster = &m_paster });
    // The tests read a finished fill from m_clipboard alone, so pasting is switched off before the
    // window is shown.
    m_root->pickerPaste().setEnabled(false);
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    // Both loads may end only once the event loop has run. The prompt is added after them, to a
    // store that is ready.
    QTRY_VERIFY(m_root->store().isLoaded());
    QTRY_VERIFY(m_root->localeController().isLoaded());
    m_root->store().addPrompt(makePrompt(u"tr"_s, u"Translate"_s, {}, false, translateContent));
}

void TestRememberedValues::cleanup()
{
    // The program is torn down while the folder and the fakes still exist; the next init()
    // replaces some of them, which must not happen under a running AppRoot.
    m_root.reset();
}

QQuickWindow *TestRememberedValues::window() const
{
    // constFirst() needs a list that is not empty, so this may be called only once the engine has
    // created its root object.
    return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().constFirst());
}

QQuickWindow *TestRememberedValues::picker() const
{
    return window()->findChild<QQuickWindow *>(u"pickerWindow"_s);
}

QQuickItem *TestRememberedValues::find(const QString &name) const
{
    // The picker is searched first, so a name that both windows use, such as
    // "rememberedValues:text", means the picker's item while the picker is open. A window that is
    // null or hidden is passed over: with the picker closed, "pickerSearch" gives null even if the
    // item still exists.
    for (QQuickWindow *shown : { picker(), window() }) {
        if (QQuickItem *item = shown && shown->isVisible() ? windowtree::findVisible(shown->contentItem(), name) : nullptr)
            return item;
    }
    return nullptr;
}

QString TestRememberedValues::textOf(const QString &name) const
{
    QQuickItem *item = find(name);
    // An item that is not on screen reads as an empty string too, so an empty result tells
    // something of a field only when the field is known to be shown.
    return item ? item->property("text").toString() : QString();
}

void TestRememberedValues::setLanguage(const QString &language)
{
    QVERIFY(m_root->localeController().setChoice(language));
    // The button's text is read anew on each try until the translation has reached the window; the
    // tests compare translated labels right after this call.
    QTRY_COMPARE(find(u"newButton"_s)->property("text").toString(), language == u"zh"_s ? u"新建"_s : u"New"_s);
}

void TestRememberedValues::click(QQuickWindow *shown, QQuickItem *item)
{
    // A failed check returns from this helper only: the test is marked as failed, but its caller
    // carries on with the next line.
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    // Layouts place their items during polish. A centre worked out before it could belong to an
    // old position, and the click would miss.
    QVERIFY(QQuickTest::qWaitForPolish(shown));
    // The click goes to a point in the window, not to the item itself, so it takes the way a real
    // one does. An item of 100 by 40 whose corner lies at (20, 10) in the scene is clicked at (70,
    // 30).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(shown, Qt::LeftButton, {}, centre.toPoint());
}

void TestRememberedValues::goTo(const QString &entry)
{
    if (QQuickItem *button = find(u"drawerButton"_s))
        click(window(), button);
    // The entry may come into sight only after the drawer has opened, hence the wait. The entry's
    // name is the failure message, since several entries share this line.
    QTRY_VERIFY2(find(entry), qPrintable(entry));
    click(window(), find(entry));
}

void TestRememberedValues::key(QQuickWindow *shown, Qt::Key key)
{
    QTest::keyClick(shown, key);
}

void TestRememberedValues::typeInto(QQuickWindow *shown, const QString &fieldName, const QString &text)
{
    QQuickItem *field = find(fieldName);
    QVERIFY2(field, qPrintable(fieldName));
    // Keys go to whichever item has the focus, so the field must have it before the first one is
    // sent. The text is added to what the field holds; nothing is cleared.
    field->forceActiveFocus();
    QTRY_VERIFY(field->hasActiveFocus());
    for (const QChar character : text) {
        // The field inserts the event's text, so case and signs arrive as given without a
        // modifier: "F" is sent as Key_F with the text "F", "h" as Key_H with "h", and "<" as
        // Key_unknown with "<".
        const auto code = character.isLetterOrNumber() ? Qt::Key(character.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, shown, code, QString(character), Qt::NoModifier);
    }
}

QPointer<QObject> TestRememberedValues::openFillDialog()
{
    QQuickItem *card = nullptr;
    // The condition also stores the card it finds, so the result of the wait can be dropped: after
    // five seconds without one, card is null and an empty pointer is returned.
    static_cast<void>(QTest::qWaitFor([&] { return (card = find(u"promptCard:tr"_s)) != nullptr; }, 5000));
    if (!card)
        return {};
    click(window(), card->findChild<QQuickItem *>(u"variablesButton"_s));
    QObject *dialog = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            dialog = windowtree::findPopup(window()->contentItem(), u"variablesDialog"_s);
            // A popup is already visible while its opening transition runs; "opened" becomes true
            // only when that has ended and its items stay in place for a click.
            return dialog && dialog->property("opened").toBool();
        },
        5000));
    return dialog;
}

void TestRememberedValues::openPickerFields()
{
    m_shortcut.press();
    QTRY_VERIFY(picker()->isVisible());
    QTRY_VERIFY(find(u"pickerSearch"_s) && find(u"pickerSearch"_s)->hasActiveFocus());
    // The range over a string literal includes its closing zero character, which the test on c
    // leaves out; the same holds for the other loops of this kind.
    for (const char c : "translate")
        if (c)
            QTest::keyClick(picker(), c);
    // The search may still be running after the last letter. Enter before it has ended could act
    // on the results of a shorter query.
    QTRY_VERIFY(!m_root->picker().isPending());
    key(picker(), Qt::Key_Return);
    // Ends with the focus in the first field, so callers can type or press Down at once.
    QTRY_VERIFY(find(u"pickerField:text"_s) && find(u"pickerField:text"_s)->hasActiveFocus());
}

QStringList TestRememberedValues::offered(const QString &name) const
{
    QStringList values;
    QQuickItem *list = find(u"rememberedValues:"_s + name);
    if (!list)
        return values;
    // Rows are numbered from 0, and the loop ends at the first number not on screen: with German
    // and French it reads rows 0 and 1 and returns at 2. Without a list the result is empty.
    for (int i = 0;; ++i) {
        QQuickItem *row = find(u"rememberedValue:%1:%2"_s.arg(name).arg(i));
        if (!row)
            return values;
        values.append(row->property("text").toString());
    }
}

void TestRememberedValues::checkAccessible(const QString &name, const QStringList &values, const QString &listName) const
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(find(u"rememberedValues:"_s + name));
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), listName);
    // Only as many rows as there are expected values are looked at; that there are no more of them
    // is checked by offered(), which the callers compare first.
    for (int i = 0; i < values.size(); ++i) {
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(find(u"rememberedValue:%1:%2"_s.arg(name).arg(i)));
        QVERIFY(row);
        QCOMPARE(row->role(), QAccessible::ListItem);
        QCOMPARE(row->text(QAccessible::Name), values[i]);
    }
}

void TestRememberedValues::checkValuesStayedHere(const QStringList &values)
{
    // Until the store has saved, the file may lack the latest changes, and a search in it would
    // prove nothing.
    QTRY_VERIFY(!m_root->store().hasUnsavedChanges());
    const QByteArray promptFile = storetest::readBytes(*m_root->store().promptFilePath());
    // An empty file contains no value either, so it must not pass for a good one.
    QVERIFY(!promptFile.isEmpty());
    for (const QString &value : values) {
        QVERIFY2(!promptFile.contains(value.toUtf8()), qPrintable(value));
        for (const Event &event : m_analytics->events())
            QVERIFY2(!event.properties || !event.properties->toDebugString().contains(value), qPrintable(event.name + u": "_s + value));
    }
    // Beside the usage file, private.
    m_root->templateValues().waitForWrites();
    QCOMPARE(QFileInfo(*m_root->templateValues().filePath()).path(), QFileInfo(*m_root->store().promptFilePath()).path());
}

void TestRememberedValues::fillDialogOffersTheValuesLastUsed_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("withKeys");
    // The list's name as a screen reader gets it. It holds the variable's name, which stands last
    // in English and first in Chinese.
    QTest::addColumn<QString>("listName");

    QTest::newRow("English, click") << u"en"_s << false << u"Recent values for lang"_s;
    QTest::newRow("English, Down and Enter") << u"en"_s << true << u"Recent values for lang"_s;
    QTest::newRow("Chinese, click") << u"zh"_s << false << u"lang 最近用过的值"_s;
    QTest::newRow("Chinese, Down and Enter") << u"zh"_s << true << u"lang 最近用过的值"_s;
}

void TestRememberedValues::fillDialogOffersTheValuesLastUsed()
{
    QFETCH(QString, language);
    QFETCH(bool, withKeys);
    QFETCH(QString, listName);
    setLanguage(language);

    // Two fills typed in full; the second one's values come first.
    for (const auto &[text, lang] : { std::pair(u"hello"_s, u"French"_s), std::pair(u"<b>bye</b>"_s, u"German"_s) }) {
        QPointer<QObject> dialog = openFillDialog();
        QVERIFY(dialog);
        typeInto(window(), u"variableField:text"_s, text);
        typeInto(window(), u"variableField:lang"_s, lang);
        click(window(), find(u"confirmButton"_s));
        QTRY_VERIFY(!dialog || !dialog->property("visible").toBool());
        // Each finished fill adds one text to the clipboard: one after French, two after German.
        QTRY_COMPARE(m_clipboard.texts.size(), lang == u"French"_s ? 1 : 2);
    }

    QPointer<QObject> dialog = openFillDialog();
    QVERIFY(dialog);
    // The fields start empty; the values are only offered.
    QCOMPARE(textOf(u"variableField:text"_s), QString());
    QCOMPARE(textOf(u"variableField:lang"_s), QString());
    QTRY_COMPARE(offered(u"lang"_s), (QStringList { u"German"_s, u"French"_s }));
    // The value with tags comes back character by character as typed, and not as formatted text.
    QCOMPARE(offered(u"text"_s), (QStringList { u"<b>bye</b>"_s, u"hello"_s }));
    checkAccessible(u"lang"_s, { u"German"_s, u"French"_s }, listName);

    if (withKeys) {
        find(u"variableField:lang"_s)->forceActiveFocus();
        QTRY_VERIFY(find(u"variableField:lang"_s)->hasActiveFocus());
        key(window(), Qt::Key_Down);
        QTRY_VERIFY(find(u"rememberedValue:lang:0"_s)->hasActiveFocus());
        // The first Down led from the field into the list, this one leads on to row 1, French. The
        // click below takes the same row, so the checks after both branches are shared.
        key(window(), Qt::Key_Down);
        QTRY_VERIFY(find(u"rememberedValue:lang:1"_s)->hasActiveFocus());
        key(window(), Qt::Key_Return);
    } else {
        click(window(), find(u"rememberedValue:lang:1"_s));
    }
    // The value fills its field and nothing else; Enter on a value does not confirm.
    QTRY_COMPARE(textOf(u"variableField:lang"_s), u"French"_s);
    QTRY_VERIFY(find(u"variableField:lang"_s)->hasActiveFocus());
    QCOMPARE(textOf(u"variableField:text"_s), QString());
    QVERIFY(dialog && dialog->property("visible").toBool());
    // Still the two copies of the fills above: taking a value copies nothing.
    QCOMPARE(m_clipboard.texts.size(), 2);

    // The validation is the fill dialog's own: the empty field is still reported.
    click(window(), find(u"confirmButton"_s));
    // Only text is empty, so only it is reported, and the dialog stays open for the value taken
    // next.
    QTRY_VERIFY(find(u"variableError:text"_s));
    QVERIFY(!find(u"variableError:lang"_s));
    click(window(), find(u"rememberedValue:text:1"_s));
    QTRY_COMPARE(textOf(u"variableField:text"_s), u"hello"_s);
    click(window(), find(u"confirmButton"_s));
    QTRY_COMPARE(m_clipboard.texts.size(), 3);
    QCOMPARE(m_clipboard.texts.last(), u"Translate hello into French, keep hello short"_s);
    // French, used again, moves from second place to the front and is not listed twice.
    QCOMPARE(m_root->templateValues().valuesFor(u"lang"_s), (QStringList { u"French"_s, u"German"_s }));
    checkValuesStayedHere({ u"hello"_s, u"French"_s, u"German"_s, u"<b>bye</b>"_s });
}

void TestRememberedValues::pickerOffersTheValuesLastUsed_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("withKeys");
    QTest::addColumn<QString>("listName");

    QTest::newRow("English, click") << u"en"_s << false << u"Recent values for text"_s;
    QTest::newRow("English, Down and Enter") << u"en"_s << true << u"Recent values for text"_s;
    QTest::newRow("Chinese, click") << u"zh"_s << false << u"text 最近用过的值"_s;
    QTest::newRow("Chinese, Down and Enter") << u"zh"_s << true << u"text 最近用过的值"_s;
}

void TestRememberedValues::pickerOffersTheValuesLastUsed()
{
    QFETCH(QString, language);
    QFETCH(bool, withKeys);
    QFETCH(QString, listName);
    setLanguage(language);

    // A fill typed in full in the picker.
    openPickerFields();
    // Nothing has been filled in yet, so the list itself is absent, not merely empty.
    QVERIFY(!find(u"rememberedValues:text"_s));
    for (const char c : "hello")
        if (c)
            QTest::keyClick(picker(), c);
    // The keys are sent to the window, so Tab has to move the focus before the next letters can
    // reach the other field.
    key(picker(), Qt::Key_Tab);
    QTRY_VERIFY(find(u"pickerField:lang"_s)->hasActiveFocus());
    for (const char c : "French")
        if (c)
            QTest::keyClick(picker(), c);
    key(picker(), Qt::Key_Return);
    QTRY_COMPARE(m_clipboard.texts, QStringList { u"Translate hello into French, keep hello short"_s });
    QTRY_VERIFY(!picker()->isVisible());

    openPickerFields();
    QCOMPARE(textOf(u"pickerField:text"_s), QString());
    QTRY_COMPARE(offered(u"text"_s), QStringList { u"hello"_s });
    // Each variable has its own values: hello is not offered for lang, nor French for text.
    QCOMPARE(offered(u"lang"_s), QStringList { u"French"_s });
    checkAccessible(u"text"_s, { u"hello"_s }, listName);

    if (withKeys) {
        // The focus is already in the text field, where openPickerFields() left it, so Down leads
        // straight into that field's list.
        key(picker(), Qt::Key_Down);
        QTRY_VERIFY(find(u"rememberedValue:text:0"_s)->hasActiveFocus());
        key(picker(), Qt::Key_Return);
        QTRY_COMPARE(textOf(u"pickerField:text"_s), u"hello"_s);
        QTRY_VERIFY(find(u"pickerField:text"_s)->hasActiveFocus());
        // Enter on a value only took it: the picker is still there, nothing more was copied.
        QVERIFY(picker()->isVisible());
        QCOMPARE(m_clipboard.texts.size(), 1);
        key(picker(), Qt::Key_Tab);
        QTRY_VERIFY(find(u"pickerField:lang"_s)->hasActiveFocus());
        key(picker(), Qt::Key_Down);
        QTRY_VERIFY(find(u"rememberedValue:lang:0"_s)->hasActiveFocus());
        key(picker(), Qt::Key_Return);
    } else {
        click(picker(), find(u"rememberedValue:text:0"_s));
        QTRY_COMPARE(textOf(u"pickerField:text"_s), u"hello"_s);
        QVERIFY(picker()->isVisible());
        click(picker(), find(u"rememberedValue:lang:0"_s));
    }
    QTRY_COMPARE(textOf(u"pickerField:lang"_s), u"French"_s);
    QTRY_VERIFY(find(u"pickerField:lang"_s)->hasActiveFocus());
    // Either way both fields are now filled and the focus is in lang, not on a value, so this
    // Enter confirms the fill.
    key(picker(), Qt::Key_Return);
    QTRY_COMPARE(m_clipboard.texts.size(), 2);
    QCOMPARE(m_clipboard.texts.last(), u"Translate hello into French, keep hello short"_s);
    checkValuesStayedHere({ u"hello"_s, u"French"_s });
}

void TestRememberedValues::cancelledFillKeepsNothing()
{
    QPointer<QObject> dialog = openFillDialog();
    QVERIFY(dialog);
    typeInto(window(), u"variableField:text"_s, u"secret"_s);
    // Both fields are filled, so the fill could have been confirmed: that nothing is kept comes
    // from Cancel alone.
    typeInto(window(), u"variableField:lang"_s, u"French"_s);
    click(window(), find(u"cancelButton"_s));
    QTRY_VERIFY(!dialog || !dialog->property("visible").toBool());

    openPickerFields();
    for (const char c : "draft")
        if (c)
            QTest::keyClick(picker(), c);
    key(picker(), Qt::Key_Escape);
    // Escape in the fields leads back to the search and leaves the picker open, but the draft
    // typed there must be dropped.
    QTRY_VERIFY(find(u"pickerSearch"_s));

    QVERIFY(!m_root->templateValues().hasValues());
    // A write still under way could create the file after the check, so the writes are waited for
    // first.
    m_root->templateValues().waitForWrites();
    QVERIFY(!QFileInfo::exists(*m_root->templateValues().filePath()));
}

void TestRememberedValues::settingsSwitchAndForget_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("forget");

    QTest::newRow("English") << u"en"_s << u"Remember filled-in values"_s << u"Forget"_s;
    QTest::newRow("Chinese") << u"zh"_s << u"记住填写过的值"_s << u"清除记录"_s;
}

void TestRememberedValues::settingsSwitchAndForget()
{
    QFETCH(QString, language);
    QFETCH(QString, label);
    QFETCH(QString, forget);
    setLanguage(language);
    // Names and values are matched by position, here lang with French. Remembering directly spares
    // a whole fill and leaves the clipboard empty for the count below.
    m_root->templateValues().remember({ u"lang"_s }, { u"French"_s });
    window()->resize(1000, 1600); // the whole settings page in sight
    goTo(u"settingsEntry"_s);
    QTRY_VERIFY(find(u"settingsPage"_s));

    QCOMPARE(textOf(u"settingsRowLabel:rememberValues"_s), label);
    QCOMPARE(textOf(u"forgetValuesButton"_s), forget);
    QQuickItem *toggle = find(u"rememberValuesSwitch"_s);
    QVERIFY(toggle && toggle->property("checked").toBool());
    QCOMPARE(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name), label);

    // Off: nothing is offered, and a fill keeps nothing.
    click(window(), toggle);
    QTRY_VERIFY(!m_root->templateValues().enabled());
    // The switch is stored as text, so the setting is compared with the word "false".
    QCOMPARE(Platform::instance().settings().value(QString::fromLatin1(picker::TemplateValues::enabledKey)), u"false"_s);
    goTo(u"libraryEntry"_s);
    QPointer<QObject> dialog = openFillDialog();
    QVERIFY(dialog);
    // French is still kept at this point; with the switch off it is just not offered.
    QVERIFY(!find(u"rememberedValues:lang"_s));
    typeInto(window(), u"variableField:text"_s, u"hello"_s);
    typeInto(window(), u"variableField:lang"_s, u"German"_s);
    click(window(), find(u"confirmButton"_s));
    // The switch concerns remembering only: the fill itself is still copied.
    QTRY_COMPARE(m_clipboard.texts.size(), 1);
    QTRY_VERIFY(!dialog || !dialog->property("visible").toBool());
    // Switched on again so that the values can be read: French from before is still there, while
    // German and hello, filled in meanwhile, were not added.
    m_root->templateValues().setEnabled(true);
    QCOMPARE(m_root->templateValues().valuesFor(u"lang"_s), QStringList { u"French"_s });
    QVERIFY(m_root->templateValues().valuesFor(u"text"_s).isEmpty());

    // Forget erases the file; the button has nothing left to do.
    m_root->templateValues().waitForWrites();
    // The file must exist before Forget is clicked, or its absence at the end would prove nothing.
    QVERIFY(QFileInfo::exists(*m_root->templateValues().filePath()));
    goTo(u"settingsEntry"_s);
    QTRY_VERIFY(find(u"settingsPage"_s));
    click(window(), find(u"forgetValuesButton"_s));
    QTRY_VERIFY(!m_root->templateValues().hasValues());
    m_root->templateValues().setEnabled(true);
    QVERIFY(m_root->templateValues().valuesFor(u"lang"_s).isEmpty());
    QTRY_VERIFY(!find(u"forgetValuesButton"_s)->isEnabled());
    // Forgetting may reach the disk later than the memory, so the file is looked for only when the
    // writes are done.
    m_root->templateValues().waitForWrites();
    QVERIFY(!QFileInfo::exists(*m_root->templateValues().filePath()));
}

// Runs the slots above, once for each data row where there are any. The class is declared in a
// .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TestRememberedValues)
#include "tst_rememberedvalues.moc"
