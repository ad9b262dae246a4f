/*
 * Checks how the language choice is read from the settings, changed, written back and announced,
 * and how a display language follows from the choice and the system's list. The controller does
 * its reading and writing from the event loop, so the tests attach a signal spy first and then
 * wait for the changed signal before they look at the results. All but the last controller test
 * use an in-memory store that logs its writes; the last one goes through the real settings. The
 * resolver is tested on its own with plain values.
 */
#include "memorysettingsstore.h"

#include "l10n/displaylanguage.h"
#include "l10n/localecontroller.h"
#include "platform/settingsstore.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumarquill;
using namespace Qt::StringLiterals;

namespace
{
const QString key = u"i18n.locale"_s;

// Turns a table cell into a locale. A null cell means no choice, so the system is followed. Empty
// text is not null and becomes a locale with an empty language, which is a different case.
std::optional<AppLocale> localeFrom(const QVariant &text)
{
    if (text.isNull())
        return std::nullopt;
    return AppLocale::fromText(text.toString());
}
}

class TestLocaleController : public QObject
{
    Q_OBJECT

private slots:
    void readsSavedChoice_data();
    void readsSavedChoice();
    void displayLanguage_data();
    void displayLanguage();
    void setLocaleStoresThenNotifies_data();
    void setLocaleStoresThenNotifies();
    void settingTheSameValueStoresAndNotifiesAgain();
    void quickChangesEachNotifyAfterTheirOwnWrite();
    void choiceMadeBeforeSavedOneIsReadWins();
    void failedWriteStillNotifiesAndKeepsChoice();
    void unknownChoiceIsRefused();
    void choiceSurvivesRestart();
};

// The saved text is split at underscores into a language and an optional region. The last column
// is the choice reported for it: "system" without a saved value, "en" or "zh" for those languages,
// and "other" for the rest.
void TestLocaleController::readsSavedChoice_data()
{
    QTest::addColumn<QVariant>("stored"); // null: no key
    QTest::addColumn<bool>("followsSystem");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QVariant>("region"); // null: no region
    QTest::addColumn<QString>("choice");

    QTest::newRow("absent") << QVariant() << true << QString() << QVariant() << u"system"_s;
    QTest::newRow("en") << QVariant(u"en"_s) << false << u"en"_s << QVariant() << u"en"_s;
    QTest::newRow("zh") << QVariant(u"zh"_s) << false << u"zh"_s << QVariant() << u"zh"_s;
    QTest::newRow("zh_CN marks Chinese") << QVariant(u"zh_CN"_s) << false << u"zh"_s << QVariant(u"CN"_s) << u"zh"_s;
    QTest::newRow("fr marks nothing") << QVariant(u"fr"_s) << false << u"fr"_s << QVariant() << u"other"_s;
    // An empty value still counts as a saved choice: the system is not followed, and no known
    // language is marked.
    QTest::newRow("empty text") << QVariant(u""_s) << false << QString() << QVariant() << u"other"_s;
    QTest::newRow("extra parts dropped") << QVariant(u"zh_TW_x"_s) << false << u"zh"_s << QVariant(u"TW"_s) << u"zh"_s;
    // A trailing underscore gives a region that is present but empty, unlike "en", which has none.
    QTest::newRow("empty region kept") << QVariant(u"en_"_s) << false << u"en"_s << QVariant(u""_s) << u"en"_s;
    // Saved text is matched with its case, so "ZH" is not recognised as "zh".
    QTest::newRow("case kept") << QVariant(u"ZH_cn"_s) << false << u"ZH"_s << QVariant(u"cn"_s) << u"other"_s;
}

void TestLocaleController::readsSavedChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, followsSystem);
    QFETCH(QString, language);
    QFETCH(QVariant, region);
    QFETCH(QString, choice);

    MemorySettingsStore store;
    if (!stored.isNull())
        store.values.insert(key, stored.toString());
    LocaleController controller(&store);
    // Attached before the event loop runs, otherwise the signal for the first read could be
    // missed.
    QSignalSpy changed(&controller, &LocaleController::changed);

    // Read from the event loop, so the first frame follows the system.
    QVERIFY(!controller.isLoaded());
    QCOMPARE(controller.locale(), std::nullopt);
    QCOMPARE(controller.choice(), u"system"_s);

    QVERIFY(changed.wait());
    QVERIFY(controller.isLoaded());
    QCOMPARE(controller.locale().has_value(), !followsSystem);
    if (!followsSystem) {
        QCOMPARE(controller.locale()->languageCode, language);
        QCOMPARE(controller.locale()->regionCode.has_value(), !region.isNull());
        if (!region.isNull())
            QCOMPARE(*controller.locale()->regionCode, region.toString());
        // Only the first two parts survive: "zh_TW_x" reads back as "zh_TW", and "en_" keeps its
        // underscore.
        QCOMPARE(controller.localeText(), stored.toString().section(u'_', 0, 1));
    }
    QCOMPARE(controller.choice(), choice);
    // Loading must not write, so odd text such as "zh_TW_x" stays in the settings as it was.
    QVERIFY(store.writes.isEmpty());
    QCOMPARE(changed.size(), 1);
}

// Without a choice, the first system entry with a supported language wins, and English is the
// fallback. With a choice, the system list plays no part.
void TestLocaleController::displayLanguage_data()
{
    QTest::addColumn<QVariant>("chosen"); // null: follow the system
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QString>("expected");

    const QVariant follow;
    QTest::newRow("system zh-Hans-CN") << follow << QStringList { u"zh-Hans-CN"_s } << u"zh"_s;
    QTest::newRow("system zh-TW") << follow << QStringList { u"zh-TW"_s } << u"zh"_s;
    QTest::newRow("system en-US") << follow << QStringList { u"en-US"_s } << u"en"_s;
    QTest::newRow("system fr-FR") << follow << QStringList { u"fr-FR"_s } << u"en"_s;
    QTest::newRow("no system list") << follow << QStringList() << u"en"_s;
    QTest::newRow("posix C") << follow << QStringList { u"C"_s } << u"en"_s;
    QTest::newRow("first supported wins: zh") << follow << QStringList { u"fr-FR"_s, u"zh-CN"_s, u"en-US"_s } << u"zh"_s;
    QTest::newRow("first supported wins: en") << follow << QStringList { u"de-DE"_s, u"en-GB"_s, u"zh-CN"_s } << u"en"_s;
    // System tags are matched regardless of case, unlike the saved choice.
    QTest::newRow("case of system tag") << follow << QStringList { u"ZH-hant-HK"_s } << u"zh"_s;
    QTest::newRow("posix-style tag") << follow << QStringList { u"zh_CN.UTF-8"_s } << u"zh"_s;
    // The whole language part has to match, so "zha" does not pass for "zh".
    QTest::newRow("not a prefix match") << follow << QStringList { u"zha-CN"_s } << u"en"_s;
    QTest::newRow("chosen en on Chinese system") << QVariant(u"en"_s) << QStringList { u"zh-CN"_s } << u"en"_s;
    QTest::newRow("chosen zh on English system") << QVariant(u"zh"_s) << QStringList { u"en-US"_s } << u"zh"_s;
    QTest::newRow("chosen zh_CN") << QVariant(u"zh_CN"_s) << QStringList { u"en-US"_s } << u"zh"_s;
    // An unsupported choice falls back to English and not to the system's Chinese.
    QTest::newRow("chosen fr on Chinese system") << QVariant(u"fr"_s) << QStringList { u"zh-CN"_s } << u"en"_s;
    QTest::newRow("chosen empty on Chinese system") << QVariant(u""_s) << QStringList { u"zh-CN"_s } << u"en"_s;
}

void TestLocaleController::displayLanguage()
{
    QFETCH(QVariant, chosen);
    QFETCH(QStringList, system);
    QFETCH(QString, expected);
    QCOMPARE(DisplayLanguage::resolve(localeFrom(chosen), system), expected);
}

void TestLocaleController::setLocaleStoresThenNotifies_data()
{
    QTest::addColumn<QVariant>("before"); // stored value at start, null: no key
    QTest::addColumn<QVariant>("locale"); // null: follow the system
    QTest::addColumn<QVariant>("stored"); // null: key removed
    QTest::addColumn<QString>("write");

    QTest::newRow("English") << QVariant() << QVariant(u"en"_s) << QVariant(u"en"_s) << u"i18n.locale=en"_s;
    QTest::newRow("Chinese") << QVariant(u"en"_s) << QVariant(u"zh"_s) << QVariant(u"zh"_s) << u"i18n.locale=zh"_s;
    QTest::newRow("with region") << QVariant() << QVariant(u"zh_CN"_s) << QVariant(u"zh_CN"_s) << u"i18n.locale=zh_CN"_s;
    QTest::newRow("follow system removes") << QVariant(u"zh"_s) << QVariant() << QVariant() << u"remove i18n.locale"_s;
}

void TestLocaleController::setLocaleStoresThenNotifies()
{
    QFETCH(QVariant, before);
    QFETCH(QVariant, locale);
    QFETCH(QVariant, stored);
    QFETCH(QString, write);

    MemorySettingsStore store;
    if (!before.isNull())
        store.values.insert(key, before.toString());
    LocaleController controller(&store);
    QSignalSpy loaded(&controller, &LocaleController::changed);
    // Lets the first read finish, so its signal is not taken for the one that follows the write.
    QVERIFY(loaded.wait());

    // Starts with a marker, because an empty optional is a real result here: it means that the key
    // was gone when the signal came.
    std::optional<QString> storedWhenNotified = u"(not notified)"_s;
    // Reads the store inside the signal, which proves the order: the write must already be visible
    // to whoever is notified.
    connect(&controller, &LocaleController::changed, this, [&] { storedWhenNotified = store.value(key); });
    QSignalSpy changed(&controller, &LocaleController::changed);

    controller.setLocale(localeFrom(locale));
    // The value holds at once; the window changes only on the notification after the write.
    QCOMPARE(controller.locale(), localeFrom(locale));
    QVERIFY(changed.isEmpty());

    QVERIFY(changed.wait());
    QCOMPARE(store.writes, QStringList { write });
    const std::optional<QString> expected = stored.isNull() ? std::nullopt : std::optional(stored.toString());
    QCOMPARE(storedWhenNotified, expected);
    QCOMPARE(store.value(key), expected);
    QCOMPARE(controller.locale(), localeFrom(locale));
}

// Neither writing nor notifying is skipped for an unchanged value. "zh" over a saved "zh" is
// written again, and a second "system" removes a key that is already gone.
void TestLocaleController::settingTheSameValueStoresAndNotifiesAgain()
{
    MemorySettingsStore store;
    store.values.insert(key, u"zh"_s);
    LocaleController controller(&store);
    QSignalSpy changed(&controller, &LocaleController::changed);
    QVERIFY(changed.wait());
    changed.clear();

    QVERIFY(controller.setChoice(u"zh"_s));
    QVERIFY(changed.wait());
    QVERIFY(controller.setChoice(u"system"_s));
    QVERIFY(changed.wait());
    QVERIFY(controller.setChoice(u"system"_s));
    QVERIFY(changed.wait());
    QCOMPARE(store.writes, (QStringList { u"i18n.locale=zh"_s, u"remove i18n.locale"_s, u"remove i18n.locale"_s }));
    QCOMPARE(changed.size(), 3);
}

void TestLocaleController::quickChangesEachNotifyAfterTheirOwnWrite()
{
    MemorySettingsStore store;
    LocaleController controller(&store);
    QSignalSpy loaded(&controller, &LocaleController::changed);
    QVERIFY(loaded.wait());

    // Collects what the store holds at each signal. If the three quick changes were merged into
    // one write, or all written before the first signal, the list would not read "en", "zh",
    // "(none)".
    QStringList storedAtEachNotification;
    connect(&controller, &LocaleController::changed, this,
            [&] { storedAtEachNotification << store.value(key).value_or(u"(none)"_s); });
    controller.setChoice(u"en"_s);
    controller.setChoice(u"zh"_s);
    controller.setChoice(u"system"_s);
    // The value in memory is the last choice at once, before any of the three writes has run.
    QCOMPARE(controller.choice(), u"system"_s);

    QTRY_COMPARE(storedAtEachNotification, (QStringList { u"en"_s, u"zh"_s, u"(none)"_s }));
    QCOMPARE(store.value(key), std::nullopt);
}

void TestLocaleController::choiceMadeBeforeSavedOneIsReadWins()
{
    MemorySettingsStore store;
    store.values.insert(key, u"zh"_s);
    LocaleController controller(&store);
    QSignalSpy changed(&controller, &LocaleController::changed);

    // Called before the event loop has run, so the saved "zh" is read only afterwards. That late
    // read must still announce itself but must not replace the newer "en".
    controller.setChoice(u"en"_s);
    QTRY_COMPARE(changed.size(), 2); // the read, then the write
    QCOMPARE(controller.choice(), u"en"_s);
    QCOMPARE(store.value(key), std::optional(u"en"_s));
}

void TestLocaleController::failedWriteStillNotifiesAndKeepsChoice()
{
    MemorySettingsStore store;
    store.writable = false;
    LocaleController controller(&store);
    QSignalSpy changed(&controller, &LocaleController::changed);
    QVERIFY(changed.wait());

    // The expected warning has to be registered before it is logged, and Qt Test fails the test if
    // it never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Could not store the language choice"_s));
    controller.setChoice(u"zh"_s);
    QVERIFY(changed.wait());
    // The choice holds for the running program although nothing reached the store.
    QCOMPARE(controller.choice(), u"zh"_s);
    QCOMPARE(store.value(key), std::nullopt);
}

void TestLocaleController::unknownChoiceIsRefused()
{
    MemorySettingsStore store;
    store.values.insert(key, u"en"_s);
    LocaleController controller(&store);
    QSignalSpy changed(&controller, &LocaleController::changed);
    QVERIFY(changed.wait());
    changed.clear();

    // "other" is a value the controller reports but does not accept, and "ZH" is refused because
    // case counts.
    for (const QString &choice : { u"other"_s, u"fr"_s, u""_s, u"ZH"_s }) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Ignoring unknown language choice"_s));
        QVERIFY(!controller.setChoice(choice));
    }
    // Delivers whatever is still queued, so a notification or write posted by a refused choice
    // would show in the checks below.
    QCoreApplication::sendPostedEvents();
    QVERIFY(changed.isEmpty());
    QCOMPARE(controller.choice(), u"en"_s);
    QVERIFY(store.writes.isEmpty());
}

void TestLocaleController::choiceSurvivesRestart()
{
    // The real settings file, in the test's own configuration folder.
    QSettingsStore settings;
    // "system" comes last so that it has to remove the "en" saved just before, which the final
    // check relies on.
    for (const QString &choice : { u"zh"_s, u"en"_s, u"system"_s }) {
        {
            // The first controller is destroyed at the end of this block, so the second can learn
            // the choice only from the settings.
            LocaleController before(&settings);
            QSignalSpy changed(&before, &LocaleController::changed);
            QVERIFY(changed.wait());
            before.setChoice(choice);
            QVERIFY(changed.wait());
        }
        LocaleController after(&settings);
        QSignalSpy changed(&after, &LocaleController::changed);
        QVERIFY(changed.wait());
        QCOMPARE(after.choice(), choice);
    }
    // Following the system leaves no value behind.
    QCOMPARE(QSettingsStore().value(key), std::nullopt);
}

QTEST_GUILESS_MAIN(TestLocaleController)
#include "tst_localecontroller.moc"
