// The settings page in the real window, with a settings store in memory, a recording analytics client and a
// link opener that only records: the tests press the real chips and buttons, and answer the update dialogs
// the window shows.
#include "approot.h"
#include "memorysettingsstore.h"
#include "navigator.h"
#include "windowupdatedialogs.h"

#include "l10n/localecontroller.h"
#include "platform/platform.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "services/updateservice.h"
#include "services/updatesettings.h"
#include "store/promptstore.h"
#include "storetesthelpers.h"
#include "theme/materialscheme.h"
#include "theme/theme.h"

#include <QAccessible>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include "windowtree.h"

Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
using Event = RecordedAnalyticsEvent;

namespace
{
// Without this key the page follows the system language, so choosing "system" is expected to
// remove it and not to store a word for it.
const QString localeKey = QStringLiteral("i18n.locale");

// Reports whatever productVersion holds at the moment of asking. Tests keep a pointer to it and
// change the string while the window is open, which turns the next check from "up to date" into
// "newer version found".
class FixedAppVersion : public AppVersion
{
public:
    QString productVersion;
    AppVersionInfo current() const override { return AppVersionInfo::fromProductVersion(productVersion); }
};

// Pins the system's language list to US English, so rows that follow the system expect English
// labels on any machine.
class FixedUiLanguages : public UiLanguages
{
public:
    QStringList preferred() const override { return {QStringLiteral("en-US")}; }
};

// Opens nothing: records what it was asked, answers canOpen as told.
class RecordingLinkOpener : public LinkOpener
{
public:
    // Keeps the fully encoded form, so a test can see whether a character was escaped: a "?"
    // inside an address shows up as %3F and not as the start of a query.
    QCoro::Task<bool> canOpen(QUrl url) override
    {
        asked.append(url.toString(QUrl::FullyEncoded));
        co_return handlerRegistered;
    }
    QCoro::Task<bool> open(QUrl url) override
    {
        opened.append(url.toString(QUrl::FullyEncoded));
        co_return true;
    }

    // Set to false to play a desktop without a mail program. It must be set before the button is
    // pressed, as canOpen() reads it then.
    bool handlerRegistered = true;
    QStringList asked;
    QStringList opened;
};
}

// One instance serves the whole run, so the state in its members has to be renewed by init() for
// each row. Qt Test calls init() and cleanup() around every data row, not only around every test
// function.
class TestSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void languageChips_data();
    void languageChips();
    void themeChips_data();
    void themeChips();
    void versionText_data();
    void versionText();
    void updateButtonChecksEachTime();
    void feedbackMail_data();
    void feedbackMail();
    void everyControlIsNamed();
    void offerAtStartInTheWindow();
    void offerByItselfWaitsForTheOpenDialog();
    void offerByItselfWaitsForMenusAndTheirDialogs_data();
    void offerByItselfWaitsForMenusAndTheirDialogs();
    void offerByItselfWaitsForTheWindow_data();
    void offerByItselfWaitsForTheWindow();
    void failedDownloadInTheWindow();

private:
    // Creates the window (the saved language and version are read then) and, unless told otherwise, opens the
    // settings page.
    void openSettings(bool navigate = true);
    [[nodiscard]] QQuickWindow *window() const;
    [[nodiscard]] QQuickItem *find(const QString &name) const;
    void click(QQuickItem *item);
    // Returns the popup only while it is fully open. Use windowtree::findPopup() directly to prove
    // that a popup no longer exists at all.
    [[nodiscard]] QObject *popup(const QString &name) const;
    [[nodiscard]] QString text(const QString &name) const;
    [[nodiscard]] QStringList markedChips() const;
    [[nodiscard]] QStringList logLines() const;

    storetest::TestFolders m_folders;
    storetest::TestClipboard m_clipboard;
    std::unique_ptr<QTemporaryDir> m_dir;
    // These three plain pointers look into objects handed over to Platform. init() sets them anew
    // for each row, so a value kept from an earlier row must not be used.
    MemorySettingsStore *m_settings = nullptr;
    FixedAppVersion *m_version = nullptr;
    RecordingLinkOpener *m_links = nullptr;
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
    std::unique_ptr<UpdateService> m_updates;
    // Declared last so that it is destroyed first: AppRoot is given plain pointers to the
    // clipboard, the folders and the update service above.
    std::unique_ptr<AppRoot> m_root;
};

// Runs once for the whole program. The style has to be chosen before any QML that uses Qt Quick
// Controls is loaded, and the fixed languages have to be set after registerSystemFacilities() so
// that they replace the system's. The log is also set up only here and not per row, so checks on
// it look at the last matching line.
void TestSettingsPage::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    Platform::instance().registerSystemFacilities();
    Platform::instance().setUiLanguages(std::make_unique<FixedUiLanguages>());
    LogService::instance().init();
    QVERIFY(LogService::instance().isInitialized());
}

// Gives each row an empty settings store, a new data folder and new recorders, so nothing saved or
// reported in one row can reach the next. The theme is the exception, which themeChips() handles
// itself.
void TestSettingsPage::init()
{
    // The previous row's folder is deleted when its QTemporaryDir is replaced here. By then
    // cleanup() has already destroyed the window that worked in it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + QStringLiteral("/data");
    m_folders.documentsFolder = m_dir->path() + QStringLiteral("/Documents");
    auto settings = std::make_unique<MemorySettingsStore>();
    // The plain pointer is taken before the move, because the unique_ptr is null afterwards. The
    // version and the link opener below follow the same order.
    m_settings = settings.get();
    Platform::instance().setSettings(std::move(settings));
    auto version = std::make_unique<FixedAppVersion>();
    // Newer than the 1.0.0 that the update check finds, so by default the check at start offers
    // nothing and no dialog covers the controls a test wants to press. Tests that want the offer
    // lower this to 0.9.5+3.
    version->productVersion = QStringLiteral("1.2.3+45");
    m_version = version.get();
    Platform::instance().setAppVersion(std::move(version));
    auto links = std::make_unique<RecordingLinkOpener>();
    m_links = links.get();
    Platform::instance().setLinkOpener(std::move(links));
    m_analytics = RecordingAnalyticsClient::install();
    m_updates = std::make_unique<UpdateService>();
}

// Also runs after a failed row. The order matters: the AppRoot holds a plain pointer to the update
// service, so it has to go first.
void TestSettingsPage::cleanup()
{
    m_root.reset();
    m_updates.reset();
}

// Returns once the window is exposed and the saved language has been loaded, so a test does not
// look at chips or labels before the choice is known. With navigate false it stops on the start
// page, where tests of the start offer need it, since an open dialog would be in the way of the
// drawer.
void TestSettingsPage::openSettings(bool navigate)
{
    m_root = std::make_unique<AppRoot>(AppRoot::Options {.clipboard = &m_clipboard, .folders = &m_folders, .updates = m_updates.get()});
    QVERIFY(m_root->show());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_VERIFY(m_root->localeController().isLoaded());
    if (!navigate)
        return;
    click(find(QStringLiteral("drawerButton")));
    click(find(QStringLiteral("settingsEntry")));
    QTRY_VERIFY(find(QStringLiteral("settingsPage")));
}

// Needs a shown AppRoot: constFirst() requires a non-empty list, so nothing here may be called
// before m_root->show() has succeeded or after m_root is reset.
QQuickWindow *TestSettingsPage::window() const
{
    return qobject_cast<QQuickWindow *>(m_root->engine().rootObjects().constFirst());
}

// Searches anew on each call and gives null when no visible item has the name. The search starts
// at the window's content item and also reaches the buttons inside open dialogs, which the offer
// tests press this way.
QQuickItem *TestSettingsPage::find(const QString &name) const
{
    return windowtree::findVisible(window()->contentItem(), name);
}

// Presses the middle of the item through the window, so whatever lies on top receives the click,
// as with a real mouse. The position is computed only after the item has become visible and
// enabled. An 80 by 40 item at (100, 200) is pressed at (140, 220). A null item fails the test
// here.
void TestSettingsPage::click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
}

// A Qt Quick popup counts as "opened" only when no enter or exit transition is running. A null
// result can thus also mean that the popup is still opening or closing, which is why waits for it
// use QTRY_VERIFY.
QObject *TestSettingsPage::popup(const QString &name) const
{
    QObject *found = windowtree::findPopup(window()->contentItem(), name);
    return found && found->property("opened").toBool() ? found : nullptr;
}

// A missing item gives an empty string and no failure, so a QTRY_COMPARE on it keeps trying until
// the item appears with the expected text.
QString TestSettingsPage::text(const QString &name) const
{
    QQuickItem *item = find(name);
    return item ? item->property("text").toString() : QString();
}

// Collects every marked chip and not just the first, so two chips marked at once, or none, show up
// as a difference. The order is fixed: system, en, zh.
QStringList TestSettingsPage::markedChips() const
{
    QStringList marked;
    for (const QString &choice : {QStringLiteral("system"), QStringLiteral("en"), QStringLiteral("zh")}) {
        if (QQuickItem *chip = find(QStringLiteral("languageChip:") + choice); chip && chip->property("selected").toBool())
            marked << choice;
    }
    return marked;
}

QStringList TestSettingsPage::logLines() const
{
    QStringList lines;
    // The stamp is 1 bracket, 19 characters of date and time, 1 bracket and 1 space, 22 in all.
    // What remains starts with the level, such as "INFO: ", and can be compared as a whole line.
    for (const QString &line : QString::fromUtf8(storetest::readBytes(LogService::instance().logFilePath())).split(u'\n', Qt::SkipEmptyParts))
        lines.append(line.mid(22)); // without the "[yyyy-MM-dd HH:mm:ss] " stamp
    return lines;
}

void TestSettingsPage::languageChips_data()
{
    // A null string and an empty one differ in this table: the test uses isNull() to decide
    // whether a key is put into the store at all, and below whether one is expected to be removed.
    QTest::addColumn<QString>("stored"); // null: no saved choice
    QTest::addColumn<QStringList>("markedAtFirst");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("withKeyboard");
    QTest::addColumn<QString>("storedAfter"); // null: the key removed
    QTest::addColumn<QStringList>("labelsAfter"); // language, version, feedback

    const QStringList english {QStringLiteral("Language"), QStringLiteral("Version"), QStringLiteral("Feedback")};
    const QStringList chinese {QStringLiteral("语言"), QStringLiteral("版本"), QStringLiteral("反馈")};
    QTest::newRow("follow system, choose Chinese") << QString() << QStringList {QStringLiteral("system")} << QStringLiteral("zh") << false
                                                   << QStringLiteral("zh") << chinese;
    QTest::newRow("English again: stored and reported again") << QStringLiteral("en") << QStringList {QStringLiteral("en")} << QStringLiteral("en")
                                                              << false << QStringLiteral("en") << english;
    // The chip is marked by language alone, so "zh_TW" marks "zh". Pressing "en" then replaces the
    // whole stored value, region included.
    QTest::newRow("Chinese with a region is the Chinese chip") << QStringLiteral("zh_TW") << QStringList {QStringLiteral("zh")}
                                                               << QStringLiteral("en") << false << QStringLiteral("en") << english;
    // A stored language without a chip leaves all three unmarked. Pressing "system" removes the
    // key, and the labels are English because the fixed system language is en-US.
    QTest::newRow("another language marks no chip") << QStringLiteral("fr") << QStringList() << QStringLiteral("system") << false << QString()
                                                    << english;
    QTest::newRow("from the keyboard") << QString() << QStringList {QStringLiteral("system")} << QStringLiteral("zh") << true << QStringLiteral("zh")
                                       << chinese;
}

void TestSettingsPage::languageChips()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, markedAtFirst);
    QFETCH(QString, press);
    QFETCH(bool, withKeyboard);
    QFETCH(QString, storedAfter);
    QFETCH(QStringList, labelsAfter);

    // Has to happen before openSettings(), as the saved language is read while the window is
    // created.
    if (!stored.isNull())
        m_settings->values.insert(localeKey, stored);
    openSettings();
    QTRY_COMPARE(markedChips(), markedAtFirst);
    // Events and writes from the start are dropped, so the exact comparisons below cover the press
    // alone.
    m_analytics->clear();
    m_settings->writes.clear();

    QQuickItem *chip = find(QStringLiteral("languageChip:") + press);
    // Space on the focused chip must have the same effect as a click. The focus is awaited first,
    // because the key goes to whichever item holds it.
    if (withKeyboard) {
        chip->forceActiveFocus();
        QTRY_VERIFY(chip->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Space);
    } else {
        click(chip);
    }

    // Compared without waiting: the event has to be reported during the press itself. It carries
    // the chip's own name, so following the system is reported as "system" and not as the language
    // that results from it.
    QCOMPARE(m_analytics->events(), (QList<Event> {Event::event(QStringLiteral("language_changed"), {{QStringLiteral("language"), press}})}));
    QTRY_COMPARE(markedChips(), QStringList {press});
    // The memory store notes each change as one text: "i18n.locale=zh" for a stored value, "remove
    // i18n.locale" for a removed one. Comparing the whole list also proves that there was exactly
    // one write, even when the pressed chip was already marked.
    const QString write = storedAfter.isNull() ? QString(QStringLiteral("remove ") + localeKey) : QString(localeKey + u'=' + storedAfter);
    QCOMPARE(m_settings->writes, QStringList {write});
    QCOMPARE(m_settings->value(localeKey), storedAfter.isNull() ? std::nullopt : std::optional(storedAfter));
    QTRY_COMPARE((QStringList {text(QStringLiteral("settingsRowLabel:language")), text(QStringLiteral("settingsRowLabel:version")),
                               text(QStringLiteral("settingsRowLabel:feedback"))}),
                 labelsAfter);
    // The chips and the heading are translated as well, so the page must have changed language in
    // place, without being opened again.
    if (press == QStringLiteral("zh"))
        QCOMPARE((QStringList {text(QStringLiteral("languageChip:system")), text(QStringLiteral("languageChip:en")),
                               text(QStringLiteral("languageChip:zh")), text(QStringLiteral("settingsHeading"))}),
                 (QStringList {QStringLiteral("跟随系统"), QStringLiteral("英语"), QStringLiteral("中文"), QStringLiteral("设置")}));
}

// Every row presses a chip other than the marked one, so the colours or at least the choice must
// change. The rows mix both languages with both ways of pressing.
void TestSettingsPage::themeChips_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("withKeyboard");
    QTest::addColumn<QStringList>("labels"); // the row, then its chips

    const QStringList english { QStringLiteral("Theme"), QStringLiteral("Follow system"), QStringLiteral("Light"), QStringLiteral("Dark") };
    const QStringList chinese { QStringLiteral("主题"), QStringLiteral("跟随系统"), QStringLiteral("浅色"), QStringLiteral("深色") };
    QTest::newRow("light to dark") << QStringLiteral("en") << QStringLiteral("light") << QStringLiteral("dark") << false << english;
    QTest::newRow("dark to light, in Chinese") << QStringLiteral("zh") << QStringLiteral("dark") << QStringLiteral("light") << false
                                               << chinese;
    QTest::newRow("dark to light, from the keyboard")
        << QStringLiteral("en") << QStringLiteral("dark") << QStringLiteral("light") << true << english;
    QTest::newRow("light to dark, in Chinese, from the keyboard")
        << QStringLiteral("zh") << QStringLiteral("light") << QStringLiteral("dark") << true << chinese;
    QTest::newRow("dark to following the desktop")
        << QStringLiteral("en") << QStringLiteral("dark") << QStringLiteral("system") << false << english;
}

// Starts from a known theme, presses one chip and follows the change from the stored choice to the
// colours that are really drawn, on the settings page and then on the library page. Expected
// colours are computed from the theme's own seed, so a new seed needs no change here.
void TestSettingsPage::themeChips()
{
    QFETCH(QString, language);
    QFETCH(QString, from);
    QFETCH(QString, press);
    QFETCH(bool, withKeyboard);
    QFETCH(QStringList, labels);

    // The theme is the application's: it outlives each test's window, so each row starts it where it wants it
    // and leaves it following the desktop.
    Theme *theme = Theme::instance();
    // A guard and not a last statement, because a failing QCOMPARE returns from the test early and
    // would leave the chosen theme to the tests that follow.
    const auto restore = qScopeGuard([theme] { theme->choose(QStringLiteral("system")); });
    QVERIFY(theme->choose(from));
    m_settings->values.insert(localeKey, language);
    openSettings();
    // Drops writes made while the theme was set up and the window started, so that the list below
    // holds only what the press wrote.
    m_settings->writes.clear();
    // The counterpart of markedChips() for the theme row: it lists all marked chips, so a second
    // one would be noticed.
    const auto marked = [this] {
        QStringList chips;
        for (const QString &choice : { QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark") })
            if (QQuickItem *chip = find(QStringLiteral("themeChip:") + choice); chip && chip->property("selected").toBool())
                chips << choice;
        return chips;
    };
    QTRY_COMPARE(marked(), QStringList { from });
    QTRY_COMPARE((QStringList { text(QStringLiteral("settingsRowLabel:theme")), text(QStringLiteral("themeChip:system")),
                     text(QStringLiteral("themeChip:light")), text(QStringLiteral("themeChip:dark")) }),
        labels);
    // A QPointer becomes null when its item is destroyed. If the page were rebuilt for the new
    // theme, the comparison further down would meet a new item on one side and null on the other,
    // and fail.
    QPointer<QQuickItem> page = find(QStringLiteral("settingsPage"));
    QQuickItem *heading = find(QStringLiteral("settingsHeading"));
    QCOMPARE(window()->color(), theme->windowBackground());

    QQuickItem *chip = find(QStringLiteral("themeChip:") + press);
    if (withKeyboard) {
        chip->forceActiveFocus();
        QTRY_VERIFY(chip->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Space);
    } else {
        click(chip);
    }

    QTRY_COMPARE(marked(), QStringList { press });
    // Following the desktop is stored as "theme=system". The language row differs here, as it
    // removes its key for that choice.
    QCOMPARE(m_settings->writes, QStringList { QStringLiteral("theme=") + press });
    QCOMPARE(theme->choice(), press);
    // With "system" the desktop decides between dark and light, so no fixed result can be expected
    // for that row.
    if (press != QStringLiteral("system"))
        QCOMPARE(theme->dark(), press == QStringLiteral("dark"));
    // Switched in place: the same page, with the other scheme's colours, the window's and the texts' alike.
    QCOMPARE(find(QStringLiteral("settingsPage")), page.data());
    // The expected text colour is looked up by role in the scheme generated for the current seed
    // and darkness. It is read after the press, so it belongs to the new theme.
    QColor onSurface;
    for (const theme::ColorRole &role : theme::tonalSpotScheme(theme->seed().rgba(), theme->dark()))
        if (role.name == "onSurface")
            onSurface = QColor::fromRgba(role.argb);
    QCOMPARE(heading->property("color").value<QColor>(), onSurface);
    QCOMPARE(window()->color(), theme->windowBackground());
    // Equal colours alone would not show that the text can be read, so the contrast between text
    // and window is measured too.
    QVERIFY(theme::contrastRatio(onSurface.rgba(), window()->color().rgba()) >= 4.5);
    // The library's search field, back on its page, in the new colours too: its placeholder is legible on its fill.
    click(find(QStringLiteral("drawerButton")));
    click(find(QStringLiteral("libraryEntry")));
    QTRY_VERIFY(find(QStringLiteral("searchField")));
    QQuickItem *search = find(QStringLiteral("searchField"));
    const QColor placeholder = search->property("placeholderTextColor").value<QColor>();
    // The field's background is an item of its own, held in a QVariant, so it has to be cast
    // before its colour can be read.
    const QColor fill = qvariant_cast<QQuickItem *>(search->property("background"))->property("color").value<QColor>();
    QCOMPARE(fill, theme->fieldBackground());
    // As drawn: a translucent colour over the fill.
    const auto over = [](const QColor &top, const QColor &below) {
        // Mixes each channel by the upper colour's alpha, taking the lower colour as opaque. Black
        // at alpha 0.6 over white gives 0 * 0.6 + 1 * 0.4 = 0.4 per channel. The contrast is then
        // measured on this mixed colour, since the raw placeholder colour would count as stronger
        // than it looks.
        const double a = top.alphaF();
        return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
            float(top.blueF() * a + below.blueF() * (1 - a)));
    };
    const QColor shown = over(placeholder, fill);
    QVERIFY2(theme::contrastRatio(shown.rgba(), fill.rgba()) >= 4.5,
        qPrintable(placeholder.name(QColor::HexArgb) + QStringLiteral(" on ") + fill.name()));
    // Its magnifier, a faded icon, stands out from the fill as a control's part must (3:1).
    QQuickItem *icon = find(QStringLiteral("searchIcon"));
    QVERIFY(icon);
    QColor iconColor = icon->property("color").value<QColor>();
    QVERIFY2(iconColor.isValid(), "the search icon is drawn in its file's own colour");
    // The icon is faded by its item's opacity, which is not part of its colour. Multiplying it
    // into the alpha lets the same mixing give the drawn colour: alpha 1 at opacity 0.7 becomes
    // 0.7.
    iconColor.setAlphaF(iconColor.alphaF() * float(icon->opacity()));
    QVERIFY2(theme::contrastRatio(over(iconColor, fill).rgba(), fill.rgba()) >= 3,
        qPrintable(iconColor.name(QColor::HexArgb) + QStringLiteral(" on ") + fill.name()));
    // Remembered: a new window starts with it.
    m_root.reset();
    QCOMPARE(m_settings->value(QStringLiteral("theme")), std::optional(press));
}

void TestSettingsPage::versionText_data()
{
    QTest::addColumn<QString>("productVersion");
    QTest::addColumn<QString>("shown"); // null: no version text

    QTest::newRow("build number cut") << QStringLiteral("1.2.3+45") << QStringLiteral("v1.2.3");
    QTest::newRow("no build number") << QStringLiteral("2.0.0") << QStringLiteral("v2.0.0");
    // Without a version the text item is not shown at all, which is different from showing a bare
    // "v".
    QTest::newRow("no version") << QString() << QString();
}

void TestSettingsPage::versionText()
{
    QFETCH(QString, productVersion);
    QFETCH(QString, shown);

    // Set before openSettings(), because the version is read when the window is created.
    m_version->productVersion = productVersion;
    openSettings();
    QVERIFY(find(QStringLiteral("updateButton")));
    if (shown.isNull()) {
        // Absence cannot be awaited: a retrying check would pass at once, before a late text had
        // its chance to appear. The short wait gives it that chance. The other fixed waits in
        // these tests serve the same purpose.
        QTest::qWait(50);
        QVERIFY(!find(QStringLiteral("versionText")));
        return;
    }
    QTRY_COMPARE(text(QStringLiteral("versionText")), shown);
    // The text sits before the button, once the row has laid itself out again.
    QTRY_VERIFY(find(QStringLiteral("versionText"))->mapToScene({}).x() + find(QStringLiteral("versionText"))->width()
                <= find(QStringLiteral("updateButton"))->mapToScene({}).x());
}

void TestSettingsPage::updateButtonChecksEachTime()
{
    openSettings();
    // The check at start must have finished before the events are cleared, or its own events would
    // be counted among the six below.
    QTRY_VERIFY(m_analytics->eventNames().contains(QStringLiteral("app_up_to_date"))); // the check at start
    m_analytics->clear();
    // Emptied on purpose, so that finding the window's dialogs in it afterwards proves that the
    // press put them there.
    m_updates->setDialogContext(nullptr);

    // Pressed twice without a wait between, so the second press may arrive while the first check
    // is still running. It must be neither dropped nor merged with the first.
    click(find(QStringLiteral("updateButton")));
    click(find(QStringLiteral("updateButton")));

    // The page's place holds the dialogs now; every press reports and starts its own check.
    QCOMPARE(m_updates->dialogContext(), &m_root->updateDialogs());
    const QString current = QStringLiteral("current_version");
    const Event triggered = Event::event(QStringLiteral("manual_update_check_triggered"));
    const Event performed = Event::event(QStringLiteral("update_check_performed"), {{current, QStringLiteral("1.2.3")}});
    const Event upToDate
        = Event::event(QStringLiteral("app_up_to_date"), {{current, QStringLiteral("1.2.3")}, {QStringLiteral("latest_version"), QStringLiteral("1.0.0")}});
    // Two presses with three events each: triggered, performed, up to date. Only the first
    // position is fixed. The two checks may overlap, so the rest is compared by count and not by
    // order.
    QTRY_COMPARE(m_analytics->events().size(), 6);
    QCOMPARE(m_analytics->events().mid(0, 1), QList<Event> {triggered});
    QCOMPARE(m_analytics->events().count(triggered), 2);
    QCOMPARE(m_analytics->events().count(performed), 2);
    QCOMPARE(m_analytics->events().count(upToDate), 2);
    QVERIFY(!popup(QStringLiteral("updateOfferDialog")));
    QVERIFY(find(QStringLiteral("updateButton"))->isEnabled());
}

void TestSettingsPage::feedbackMail_data()
{
    QTest::addColumn<QString>("address"); // null: the default
    QTest::addColumn<bool>("handlerRegistered");
    QTest::addColumn<QString>("link");

    QTest::newRow("default address") << QString() << true << QStringLiteral("mailto:feedback@lumarquill.app?subject=Lumarquill%20Feedback");
    QTest::newRow("configured address") << QStringLiteral("team+qa@example.org") << true
                                        << QStringLiteral("mailto:team+qa@example.org?subject=Lumarquill%20Feedback");
    // The "?" inside the address is escaped to %3F, so "cc" stays part of the address. The only
    // real "?" in the link is the one before the subject.
    QTest::newRow("an address cannot add to the query") << QStringLiteral("a@b.org?cc=x@y.org") << true
                                                        << QStringLiteral("mailto:a@b.org%3Fcc=x@y.org?subject=Lumarquill%20Feedback");
    QTest::newRow("no mail program") << QString() << false << QStringLiteral("mailto:feedback@lumarquill.app?subject=Lumarquill%20Feedback");
}

void TestSettingsPage::feedbackMail()
{
    QFETCH(QString, address);
    QFETCH(bool, handlerRegistered);
    QFETCH(QString, link);

    if (!address.isNull())
        m_settings->values.insert(QStringLiteral("feedback.address"), address);
    // Must come before the press, as the opener answers canOpen() from this value.
    m_links->handlerRegistered = handlerRegistered;
    openSettings();
    m_analytics->clear();

    click(find(QStringLiteral("contactButton")));

    // The press is reported at once and whether or not a mail program exists, so this also holds
    // for the row without one.
    QCOMPARE(m_analytics->events(), QList<Event> {Event::event(QStringLiteral("feedback_button_clicked"))});
    // The opener's methods are coroutines, so the question and the opening may come after the
    // click has returned. The page must ask before it opens anything.
    QTRY_COMPARE(m_links->asked, QStringList {link});
    QTRY_COMPARE(m_links->opened, handlerRegistered ? QStringList {link} : QStringList());
    // Without a mail program the link is asked about but not opened, and no dialog appears in its
    // place.
    if (!handlerRegistered) {
        QTest::qWait(50);
        QVERIFY(m_links->opened.isEmpty());
        QVERIFY(!popup(QStringLiteral("downloadFailedDialog")) && !popup(QStringLiteral("confirmDialog")));
    }
}

void TestSettingsPage::everyControlIsNamed()
{
    openSettings();
    // A button is named with its row where its own text alone does not say what it is about.
    const QList<std::pair<QString, QString>> rows{{QStringLiteral("languageChip:system"), QString()},
                                                  {QStringLiteral("languageChip:en"), QString()},
                                                  {QStringLiteral("languageChip:zh"), QString()},
                                                  {QStringLiteral("updateButton"), QStringLiteral("Version: ")},
                                                  {QStringLiteral("contactButton"), QStringLiteral("Feedback: ")}};
    // Each control must be reachable with Tab and carry an accessible name. For the update button
    // the name is "Version: " followed by the button's text, while a language chip is named by its
    // text alone.
    for (const auto &[name, row] : rows) {
        QQuickItem *control = find(name);
        QVERIFY2(control, qPrintable(name));
        QVERIFY2(control->activeFocusOnTab(), qPrintable(name));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(accessible, qPrintable(name));
        QCOMPARE(accessible->text(QAccessible::Name), row + control->property("text").toString());
        // An empty text would let the comparison above pass with an empty name, so it is ruled out
        // here.
        QVERIFY(!control->property("text").toString().isEmpty());
    }
}

void TestSettingsPage::offerAtStartInTheWindow()
{
    // A running 0.9.5 against the default address (1.0.0): the check at start asks over the window.
    m_version->productVersion = QStringLiteral("0.9.5+3");
    // Stays on the start page: the offer belongs to the window and must appear without the
    // settings page ever being opened.
    openSettings(false);
    QTRY_VERIFY(popup(QStringLiteral("updateOfferDialog")));
    QCOMPARE(popup(QStringLiteral("updateOfferDialog"))->property("title").toString(), QStringLiteral("New Version Available"));
    QCOMPARE(text(QStringLiteral("updateOfferMessage")), QStringLiteral("Version 1.0.0 is available. Would you like to upgrade now?"));
    QCOMPARE(text(QStringLiteral("cancelButton")), QStringLiteral("Later"));
    QCOMPARE(text(QStringLiteral("confirmButton")), QStringLiteral("Upgrade"));
    QCOMPARE(m_root->navigator().routes().last(), QStringLiteral("dialog:UpdateOfferDialog"));

    // Neither Escape nor a click beside it closes the offer.
    QTest::keyClick(window(), Qt::Key_Escape);
    // The lower left corner, 5 pixels in from both edges, lies beside the dialog.
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(5, window()->height() - 5));
    QTest::qWait(50);
    QVERIFY(popup(QStringLiteral("updateOfferDialog")));

    // Leaves only the events of the answer, so the exact comparison below also shows that choosing
    // Later starts no download.
    m_analytics->clear();
    click(find(QStringLiteral("cancelButton")));
    // Closed and gone: the window holds no dialog of the update any more.
    QTRY_VERIFY(!windowtree::findPopup(window()->contentItem(), QStringLiteral("updateOfferDialog")));
    QCOMPARE(m_analytics->events(),
             (QList<Event> {Event::event(QStringLiteral("upgrade_later_selected"), {{QStringLiteral("version"), QStringLiteral("1.0.0")}})}));
    QTRY_COMPARE(m_root->navigator().routes(), QStringList {QStringLiteral("/")});
    const QStringList log = logLines();
    QVERIFY(log.indexOf(QStringLiteral("INFO: Navigated to dialog:UpdateOfferDialog")) >= 0);
    // The log may hold the same lines from earlier tests, so the last ones are compared: the last
    // closing has to come after the last opening.
    QVERIFY(log.lastIndexOf(QStringLiteral("INFO: Popped from dialog:UpdateOfferDialog")) > log.lastIndexOf(QStringLiteral("INFO: Navigated to dialog:UpdateOfferDialog")));
}

void TestSettingsPage::offerByItselfWaitsForTheOpenDialog()
{
    // Nothing newer at start; the next automatic check finds 1.0.0 while the person writes a prompt. An accepted
    // offer would download from a port nobody listens on, never from elsewhere.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one. Once the probe is closed, a
    // connection to that port is refused.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    // Put into the store before the window starts, so the check at start already uses this
    // address.
    m_settings->values.insert(
        UpdateSettings::downloadAddressKey.toString(), QStringLiteral("https://127.0.0.1:%1/Lumarquill-linux-v1.0.0.run").arg(port));
    openSettings(false);
    QTRY_VERIFY(m_analytics->eventNames().contains(QStringLiteral("app_up_to_date")));
    const auto typeLetters = [this](const QString &text) {
        // For Latin letters the Qt key code equals the code of the capital letter, so "n" is sent
        // as Key_N. The text that goes with the event keeps its own case, which is what the field
        // receives.
        for (const QChar character : text)
            QTest::sendKeyEvent(QTest::Click, window(), Qt::Key(character.toUpper().unicode()), QString(character), Qt::NoModifier);
    };
    QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(popup(QStringLiteral("editorDialog")));
    // The editor is open before its field has the focus. Letters sent too early would go
    // elsewhere, so the focus is awaited here and again after Tab.
    QTRY_VERIFY(find(QStringLiteral("titleField"))->hasActiveFocus());
    typeLetters(QStringLiteral("Note"));
    QTest::keyClick(window(), Qt::Key_Tab);
    QTRY_VERIFY(find(QStringLiteral("contentField"))->hasActiveFocus());
    typeLetters(QStringLiteral("text"));

    // Lowered while the window runs. The check asks for the version each time, so 0.9.5 against
    // 1.0.0 now counts as an update.
    m_version->productVersion = QStringLiteral("0.9.5+3");
    m_analytics->clear();
    // Called on the service and not through the button, so the check counts as one that came by
    // itself and has to wait for the open editor.
    m_updates->checkForUpdates();
    QTRY_VERIFY(m_analytics->eventNames().contains(QStringLiteral("new_version_available")));
    QTest::qWait(50);
    QVERIFY(!popup(QStringLiteral("updateOfferDialog")));
    // The event stands for a dialog that is really seen, so it must not be sent while the offer is
    // still held back.
    QVERIFY(!m_analytics->eventNames().contains(QStringLiteral("upgrade_dialog_shown")));

    // Ctrl+Enter saves the prompt, and answers nothing else.
    QTest::keyClick(window(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(m_root->store().prompts().size(), 1);
    QCOMPARE(m_root->store().prompts().constFirst().content(), QStringLiteral("text"));
    // The offer opens once the editor has closed, and is reported then.
    QTRY_VERIFY(popup(QStringLiteral("updateOfferDialog")));
    QStringList names = m_analytics->eventNames();
    // Both events were recorded after the same clear, so their positions show that the prompt was
    // created before the offer appeared.
    QVERIFY(names.indexOf(QStringLiteral("upgrade_dialog_shown")) > names.indexOf(QStringLiteral("new_prompt_created")));
    QVERIFY(!names.contains(QStringLiteral("upgrade_now_selected")));
    const QStringList log = logLines();
    // The editor must have left the navigator before the offer enters it. The routes compared next
    // confirm that only the offer lies above the start page.
    QVERIFY(log.lastIndexOf(QStringLiteral("INFO: Navigated to dialog:UpdateOfferDialog"))
        > log.lastIndexOf(QStringLiteral("INFO: Popped from dialog:PromptEditorDialog")));
    QCOMPARE(m_root->navigator().routes(), (QStringList { QStringLiteral("/"), QStringLiteral("dialog:UpdateOfferDialog") }));

    // With the focus on none of its buttons, no key answers it.
    for (const auto &[key, modifiers] :
        { std::pair(Qt::Key_Return, Qt::ControlModifier), std::pair(Qt::Key_Enter, Qt::ControlModifier),
            std::pair(Qt::Key_Return, Qt::NoModifier), std::pair(Qt::Key_Enter, Qt::NoModifier), std::pair(Qt::Key_Space, Qt::NoModifier) })
        QTest::keyClick(window(), key, modifiers);
    QTest::qWait(50);
    QVERIFY(popup(QStringLiteral("updateOfferDialog")));
    // Read again, as the earlier list is a copy from before the keys were sent.
    names = m_analytics->eventNames();
    QVERIFY(!names.contains(QStringLiteral("upgrade_now_selected")) && !names.contains(QStringLiteral("upgrade_later_selected")));
    QVERIFY(!names.contains(QStringLiteral("update_download_started")));

    // Tab reaches its buttons, Later first; Enter there answers.
    QTest::keyClick(window(), Qt::Key_Tab);
    QTRY_VERIFY(find(QStringLiteral("cancelButton"))->hasActiveFocus());
    m_analytics->clear();
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(!popup(QStringLiteral("updateOfferDialog")));
    QCOMPARE(m_analytics->events(),
        (QList<Event> {
            Event::event(QStringLiteral("upgrade_later_selected"), { { QStringLiteral("version"), QStringLiteral("1.0.0") } }) }));
}

void TestSettingsPage::offerByItselfWaitsForMenusAndTheirDialogs_data()
{
    QTest::addColumn<QString>("open"); // what the person is in when the check finds 1.0.0
    QTest::addColumn<QString>("choose"); // the menu's entry chosen then, whose dialog opens: none when empty

    // These two rows pass through two popups in turn, the menu and then the dialog it opens. The
    // last two rows have a single popup, so their second column stays empty.
    QTest::newRow("a card's menu, then its delete confirmation") << QStringLiteral("cardMenu") << QStringLiteral("deleteItem");
    QTest::newRow("a card's menu, then the editor") << QStringLiteral("cardMenu") << QStringLiteral("editItem");
    QTest::newRow("the navigation drawer") << QStringLiteral("drawer") << QString();
    QTest::newRow("a text field's menu") << QStringLiteral("textContextMenu") << QString();
}

// Opens one kind of popup, lets an automatic check find 1.0.0, and follows the offer until nothing
// else is open. It has to appear exactly once, however many popups it waited for.
void TestSettingsPage::offerByItselfWaitsForMenusAndTheirDialogs()
{
    QFETCH(QString, open);
    QFETCH(QString, choose);

    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    m_settings->values.insert(
        UpdateSettings::downloadAddressKey.toString(), QStringLiteral("https://127.0.0.1:%1/Lumarquill-linux-v1.0.0.run").arg(port));
    openSettings(false);
    QTRY_VERIFY(m_analytics->eventNames().contains(QStringLiteral("app_up_to_date")));
    QTRY_VERIFY(m_root->store().isLoaded());
    m_root->store().addPrompt(storetest::makePrompt(QStringLiteral("a"), QStringLiteral("A"), {}, false, QStringLiteral("text")));
    QTRY_VERIFY(find(QStringLiteral("promptCard:a")));

    if (open == u"cardMenu") {
        // The button is looked up inside the card, so the menu that opens is that card's own.
        click(find(QStringLiteral("promptCard:a"))->findChild<QQuickItem *>(QStringLiteral("menuButton")));
    } else if (open == u"drawer") {
        click(find(QStringLiteral("drawerButton")));
    } else {
        find(QStringLiteral("searchField"))->forceActiveFocus();
        // The Menu key opens the context menu of the field that has the focus, so the search field
        // is given it first.
        QTest::keyClick(window(), Qt::Key_Menu);
    }
    QTRY_VERIFY(popup(open));

    m_version->productVersion = QStringLiteral("0.9.5+3");
    m_analytics->clear();
    m_updates->checkForUpdates();
    QTRY_VERIFY(m_analytics->eventNames().contains(QStringLiteral("new_version_available")));
    QTest::qWait(50);
    QVERIFY(!popup(QStringLiteral("updateOfferDialog")));

    // The menu closes and its dialog opens in one go: the offer goes on waiting, now for that dialog.
    QString waitsFor = open;
    // The deletion asks in "confirmDialog", the edit opens "editorDialog". From here on waitsFor
    // names the popup that still holds the offer back, which is the one Escape closes below.
    if (!choose.isEmpty()) {
        click(find(choose));
        waitsFor = choose == u"deleteItem" ? QStringLiteral("confirmDialog") : QStringLiteral("editorDialog");
        QTRY_VERIFY(popup(waitsFor));
        QTRY_VERIFY(!popup(open));
        QTest::qWait(50);
        QVERIFY(!popup(QStringLiteral("updateOfferDialog")));
    }
    QVERIFY(!m_analytics->eventNames().contains(QStringLiteral("upgrade_dialog_shown")));

    // Escape closes whichever popup is left, and the offer may come only after that.
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!popup(waitsFor));
    QTRY_VERIFY(popup(QStringLiteral("updateOfferDialog")));
    QCOMPARE(m_root->navigator().routes(), (QStringList { QStringLiteral("/"), QStringLiteral("dialog:UpdateOfferDialog") }));
    QCOMPARE(m_analytics->eventNames().count(QStringLiteral("upgrade_dialog_shown")), 1);
    // Escape at the delete confirmation must not delete anything, and the abandoned editor must
    // not add anything.
    QCOMPARE(m_root->store().prompts().size(), 1);
}

void TestSettingsPage::offerByItselfWaitsForTheWindow_data()
{
    QTest::addColumn<bool>("pickerOnly"); // a start for the quick picker alone; otherwise the window is hidden later

    QTest::newRow("a start for the picker alone") << true;
    QTest::newRow("the window put away") << false;
}

void TestSettingsPage::offerByItselfWaitsForTheWindow()
{
    QFETCH(bool, pickerOnly);

    // The check at start finds 1.0.0 while the library window is not on the screen.
    m_version->productVersion = QStringLiteral("0.9.5+3");
    // Built here and not by openSettings(), because show() needs to be told which kind of start it
    // is, and a start for the picker alone leaves no exposed window to wait for.
    m_root = std::make_unique<AppRoot>(AppRoot::Options { .clipboard = &m_clipboard, .folders = &m_folders, .updates = m_updates.get() });
    // For the other row the version goes back to 1.2.3 before show(), so the check at start finds
    // nothing and the window comes up without an offer. It is lowered again once the window is
    // hidden.
    if (!pickerOnly)
        m_version->productVersion = QStringLiteral("1.2.3+45");
    QVERIFY(m_root->show(pickerOnly ? AppRoot::Start::PickerOnly : AppRoot::Start::Window));
    if (!pickerOnly) {
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(m_analytics->eventNames().contains(QStringLiteral("app_up_to_date")));
        window()->hide();
        m_version->productVersion = QStringLiteral("0.9.5+3");
        m_updates->checkForUpdates();
    }
    QTRY_VERIFY(m_analytics->eventNames().contains(QStringLiteral("new_version_available")));
    QTest::qWait(50);
    QVERIFY(!window()->isVisible());
    QVERIFY(!m_analytics->eventNames().contains(QStringLiteral("upgrade_dialog_shown")));
    // Searched for directly and not with popup(), which would also give null for a dialog that
    // exists but is not fully open.
    QVERIFY(!windowtree::findPopup(window()->contentItem(), QStringLiteral("updateOfferDialog")));

    // It shows, and is reported, when the window does.
    m_root->bringToFront();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_VERIFY(popup(QStringLiteral("updateOfferDialog")));
    // Exactly once: the time spent hidden must not lead to a second report when the window
    // appears.
    QCOMPARE(m_analytics->eventNames().count(QStringLiteral("upgrade_dialog_shown")), 1);
    QCOMPARE(m_root->navigator().routes(), (QStringList { QStringLiteral("/"), QStringLiteral("dialog:UpdateOfferDialog") }));
}

void TestSettingsPage::failedDownloadInTheWindow()
{
    // A port that was free a moment ago: the download is refused at once, without leaving this machine.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    // Set before the window starts, together with the older version below, so the check at start
    // itself leads to the offer.
    m_settings->values.insert(UpdateSettings::downloadAddressKey.toString(),
                              QStringLiteral("https://127.0.0.1:%1/Lumarquill-linux-v1.0.0.run").arg(port));
    m_version->productVersion = QStringLiteral("0.9.5+3");
    openSettings(false);
    QTRY_VERIFY(popup(QStringLiteral("updateOfferDialog")));

    // Accepting starts the download. The connection is refused, so the failure message is the
    // dialog that stays.
    click(find(QStringLiteral("confirmButton")));
    QTRY_VERIFY(popup(QStringLiteral("downloadFailedDialog")));
    QVERIFY(!popup(QStringLiteral("updateOfferDialog")));
    QVERIFY(!popup(QStringLiteral("downloadProgressDialog")));
    QCOMPARE(popup(QStringLiteral("downloadFailedDialog"))->property("title").toString(), QStringLiteral("Download Failed"));
    QCOMPARE(text(QStringLiteral("downloadFailedMessage")), QStringLiteral("An error occurred while downloading the update. Please try again later."));
    const QStringList log = logLines();
    // The progress dialog may come and go too quickly to be caught on screen, so the log has to
    // prove that it was opened, that it closed afterwards, and that the error was logged after it
    // opened.
    const qsizetype progressOpened = log.lastIndexOf(QStringLiteral("INFO: Navigated to dialog:DownloadProgressDialog"));
    QVERIFY(progressOpened >= 0);
    QVERIFY(log.lastIndexOf(QStringLiteral("INFO: Popped from dialog:DownloadProgressDialog")) > progressOpened);
    QVERIFY(log.lastIndexOf(QStringLiteral("ERROR: Error downloading update")) > progressOpened);

    // The failure is a plain message: Escape closes it like OK.
    QTest::keyClick(window(), Qt::Key_Escape);
    // Searches for the popups themselves, so this waits until the message is gone and not merely
    // closing. The two checks after it make sure that neither earlier dialog was left behind.
    QTRY_VERIFY(!windowtree::findPopup(window()->contentItem(), QStringLiteral("downloadFailedDialog")));
    QVERIFY(!windowtree::findPopup(window()->contentItem(), QStringLiteral("downloadProgressDialog")));
    QVERIFY(!windowtree::findPopup(window()->contentItem(), QStringLiteral("updateOfferDialog")));
    QTRY_COMPARE(m_root->navigator().routes(), QStringList {QStringLiteral("/")});
}

// The .moc file is included below because the class with Q_OBJECT is defined in this .cpp file and
// not in a header. Its generated code needs the full class, so the include has to come after it.
QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
