/*
 * Checks which locales have a text table and what the Chinese and English texts say, both through
 * loaded tables and through the static functions that build texts from values. Qt Test runs a slot
 * whose name ends in _data first, then calls the slot of the same name without that ending once
 * per row, where QFETCH reads the columns. The test slots share no fields, so they can run alone
 * or in another order. Expected texts are written out in full, so a changed wording has to be
 * changed here as well.
 */
#include "l10n/applocalizations.h"
#include "l10n/texts.h"

#include <QTest>

using namespace lumarquill;
using namespace Qt::StringLiterals;

class TestAppLocalizations : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds tests through the meta-object as private slots, so moving these to another
    // section would silently stop them from running.
    void loader_data();
    void loader();
    void updateOfferEntries_data();
    void updateOfferEntries();
    void everyTextHasBothForms();
    void composedTexts_data();
    void composedTexts();
};

void TestAppLocalizations::loader_data()
{
    // The column type must match the type streamed into a row and the type named in QFETCH, as a
    // mismatch only shows up when the test runs.
    QTest::addColumn<QString>("localeText");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("chinese");

    QTest::newRow("en") << u"en"_s << true << false;
    QTest::newRow("zh") << u"zh"_s << true << true;
    // A region does not affect support: en_US is accepted like en, while fr_FR is refused like fr.
    QTest::newRow("en_US") << u"en_US"_s << true << false;
    QTest::newRow("zh_TW") << u"zh_TW"_s << true << true;
    QTest::newRow("fr") << u"fr"_s << false << false;
    QTest::newRow("fr_FR") << u"fr_FR"_s << false << false;
    QTest::newRow("empty") << u""_s << false << false;
    // Language codes are matched by case, so "ZH" is refused although "zh" is accepted.
    QTest::newRow("upper case") << u"ZH"_s << false << false;
}

void TestAppLocalizations::loader()
{
    QFETCH(QString, localeText);
    QFETCH(bool, supported);
    QFETCH(bool, chinese);

    const AppLocale locale = AppLocale::fromText(localeText);
    QCOMPARE(AppLocalizations::isSupported(locale), supported);
    QString error;
    const std::optional<AppLocalizations> table = AppLocalizations::load(locale, &error);
    // QCOMPARE leaves the function when it fails, so past this line a supported row is known to
    // hold a table and table-> below is valid.
    QCOMPARE(table.has_value(), supported);
    if (supported) {
        QCOMPARE(table->isChinese(), chinese);
        QVERIFY(error.isEmpty());
        return;
    }
    // The message quotes the locale as it was given: the fr_FR row expects "fr_FR" with its
    // region, and the upper case row expects "ZH", not "zh".
    QCOMPARE(error,
             u"AppLocalizations.delegate failed to load unsupported locale \""_s + localeText
                 + u"\". This is most likely a fault in the generation of the text tables. "
                   u"Please report it together with the steps that led to it."_s);
    QVERIFY(!AppLocalizations::load(locale).has_value()); // asking without an error slot is fine too
}

void TestAppLocalizations::updateOfferEntries_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("upgrade");
    QTest::addColumn<QString>("later");

    QTest::newRow("zh") << true << u"有新版本可用"_s << u"版本 1.4.0 已发布，是否立即升级？"_s << u"立即升级"_s << u"稍后"_s;
    QTest::newRow("en") << false << u"New Version Available"_s
                        << u"Version 1.4.0 is available. Would you like to upgrade now?"_s << u"Upgrade"_s << u"Later"_s;
}

void TestAppLocalizations::updateOfferEntries()
{
    QFETCH(bool, chinese);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, upgrade);
    QFETCH(QString, later);

    // The locale is built directly with an empty second member, so this test does not depend on
    // fromText. value() throws if no table was loaded, which ends the test instead of comparing
    // against nothing.
    const AppLocalizations table = AppLocalizations::load(AppLocale { chinese ? u"zh"_s : u"en"_s, {} }).value();
    QCOMPARE(table.isChinese(), chinese);
    QCOMPARE(table.newVersionTitle(), title);
    QCOMPARE(table.newVersionMessage(u"1.4.0"_s), message);
    QCOMPARE(table.upgradeLabel(), upgrade);
    QCOMPARE(table.laterLabel(), later);
}

void TestAppLocalizations::everyTextHasBothForms()
{
    // Looks for at least one UTF-16 unit in the main block of Chinese ideographs. 版 (U+7248)
    // counts, but full-width punctuation such as ？ (U+FF1F) does not, so a text of punctuation
    // alone is not taken for Chinese.
    auto hasHan = [](const QString &text) {
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
    };
    // Relies on the ids running from 0 without gaps and on Count coming last; an id added before
    // Count is then covered without a change here.
    for (int i = 0; i < static_cast<int>(TextId::Count); ++i) {
        const auto id = static_cast<TextId>(i);
        const QString chinese = Texts::get(id, true);
        const QString english = Texts::get(id, false);
        // Names the failing id in the report. It is a named variable because constData() points
        // into it and must stay valid while QVERIFY2 uses it.
        const QByteArray where = QByteArray::number(i) + ": " + english.toUtf8();
        // Refusing ideographs in the English form also catches an entry whose two forms were
        // swapped.
        QVERIFY2(!english.isEmpty() && !hasHan(english), where.constData());
        if (id == TextId::AppTitle) {
            QCOMPARE(chinese, english); // the product name is the same in both
            continue;
        }
        QVERIFY2(hasHan(chinese), where.constData());
        // The ready-made tables must give the same text as the direct lookup, so the two ways in
        // cannot drift apart.
        QCOMPARE(AppLocalizations::chinese().text(id), chinese);
        QCOMPARE(AppLocalizations::english().text(id), english);
    }
}

void TestAppLocalizations::composedTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("chinese");
    // A list lets one column carry one to three arguments, numbers or strings, in the order in
    // which composedTexts passes them on.
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pager zh") << u"pager"_s << true << QVariantList { 12, 1, 2 } << u"共 12 条，页码 1/2"_s;
    QTest::newRow("pager en") << u"pager"_s << false << QVariantList { 12, 1, 2 } << u"12 items, page 1/2"_s;
    // Numbers are written without group separators: 12345 must not become 12,345.
    QTest::newRow("pager plain digits") << u"pager"_s << false << QVariantList { 12345, 10, 1235 } << u"12345 items, page 10/1235"_s;
    // With no items the pager still shows page 1 of 1.
    QTest::newRow("pager empty") << u"pager"_s << true << QVariantList { 0, 1, 1 } << u"共 0 条，页码 1/1"_s;
    QTest::newRow("delete zh") << u"delete"_s << true << QVariantList { u"周报"_s } << u"确定删除“周报”吗？"_s;
    QTest::newRow("delete en") << u"delete"_s << false << QVariantList { u"Weekly"_s } << u"Delete \"Weekly\"?"_s;
    // Marks that have a meaning in QString::arg or in pattern replacement must come out of a
    // user's text unchanged.
    QTest::newRow("delete keeps %1 and $") << u"delete"_s << false << QVariantList { u"50% %1 $& \\1"_s }
                                           << u"Delete \"50% %1 $& \\1\"?"_s;
    QTest::newRow("new version zh") << u"newVersion"_s << true << QVariantList { u"2.0.1"_s } << u"版本 2.0.1 已发布，是否立即升级？"_s;
    // A null string means that no file was written, so the text ends after the clipboard part; the
    // rows with a path expect ", file: " and the path after it.
    QTest::newRow("exported zh, no file") << u"exported"_s << true << QVariantList { QString() } << u"已导出到剪贴板"_s;
    QTest::newRow("exported en, no file") << u"exported"_s << false << QVariantList { QString() } << u"Exported to clipboard"_s;
    QTest::newRow("exported zh, file") << u"exported"_s << true << QVariantList { u"/home/u/Downloads/Lumarquill/exports/p.json"_s }
                                       << u"已导出到剪贴板, file: /home/u/Downloads/Lumarquill/exports/p.json"_s;
    QTest::newRow("exported en, file") << u"exported"_s << false << QVariantList { u"C:\\Users\\u\\p %1.json"_s }
                                       << u"Exported to clipboard, file: C:\\Users\\u\\p %1.json"_s;
    QTest::newRow("export failed zh") << u"exportFailed"_s << true << QVariantList { u"disk full"_s } << u"导出失败: disk full"_s;
    QTest::newRow("export failed en") << u"exportFailed"_s << false << QVariantList { u"disk full"_s } << u"Export failed: disk full"_s;
    QTest::newRow("save failed zh") << u"saveFailed"_s << true << QVariantList { u"No space left on device"_s, u"/home/u/p.json"_s }
                                    << u"无法保存提示词库：No space left on device（文件：/home/u/p.json）。更改仍在程序中，会自动重试保存。"_s;
    // Two values go into this text. If the path were inserted first and the reason by a later
    // arg() call, the %1 in the path would be replaced by "Permission denied".
    QTest::newRow("save failed en, %1 in the path") << u"saveFailed"_s << false << QVariantList { u"Permission denied"_s, u"/home/%1/p.json"_s }
                                                    << u"The prompt library could not be saved: Permission denied (file: /home/%1/p.json). "
                                                       u"Your changes are kept and saving is retried."_s;
    QTest::newRow("merged zh") << u"merged"_s << true << QVariantList { u"/home/u/prompts.before-merge-1.json"_s }
                               << u"提示词文件已被其他程序修改，已与您未保存的更改合并。合并前的文件保存为：/home/u/prompts.before-merge-1.json"_s;
    QTest::newRow("merged en, %1 in the path") << u"merged"_s << false << QVariantList { u"/home/%1/m.json"_s }
                                               << u"The prompt file was changed by another program and has been merged with your unsaved "
                                                  u"changes. The file as it was before is kept as /home/%1/m.json"_s;
    QTest::newRow("unreadable replaced zh") << u"unreadable"_s << true << QVariantList { u"/home/u/prompts.unreadable-1.json"_s }
                                            << u"提示词文件已被其他程序修改，但无法读取，已重新写入您的提示词库。无法读取的文件保存为：/home/u/prompts.unreadable-1.json"_s;
    QTest::newRow("unreadable replaced en") << u"unreadable"_s << false << QVariantList { u"/home/u/u.json"_s }
                                            << u"The prompt file was changed by another program but could not be read, so your library was "
                                               u"written to it again. The unreadable file is kept as /home/u/u.json"_s;
    QTest::newRow("fill variable zh") << u"fill"_s << true << QVariantList { u"topic"_s } << u"填写变量topic"_s;
    QTest::newRow("fill variable en") << u"fill"_s << false << QVariantList { u"topic"_s } << u"Fill variablestopic"_s;
}

void TestAppLocalizations::composedTexts()
{
    QFETCH(QString, kind);
    QFETCH(bool, chinese);
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);

    QString text;
    // A new kind of row needs a branch here: an unknown kind leaves text empty, and the comparison
    // at the end then fails. The indexes are not checked, so a pager row must hold three values
    // and a saveFailed row two.
    if (kind == u"pager"_s)
        text = Texts::pager(values[0].toInt(), values[1].toInt(), values[2].toInt(), chinese);
    else if (kind == u"delete"_s)
        text = Texts::deleteMessage(values[0].toString(), chinese);
    else if (kind == u"newVersion"_s)
        text = Texts::newVersionMessage(values[0].toString(), chinese);
    else if (kind == u"exported"_s)
        text = Texts::exportedNotice(values[0].toString(), chinese);
    else if (kind == u"exportFailed"_s)
        text = Texts::exportFailed(values[0].toString(), chinese);
    else if (kind == u"saveFailed"_s)
        text = Texts::saveFailedNotice(values[0].toString(), values[1].toString(), chinese);
    else if (kind == u"merged"_s)
        text = Texts::mergedNotice(values[0].toString(), chinese);
    else if (kind == u"unreadable"_s)
        text = Texts::unreadableReplacedNotice(values[0].toString(), chinese);
    else if (kind == u"fill"_s)
        text = Texts::fillVariablesMessage(values[0].toString(), chinese);
    QCOMPARE(text, expected);
}

// Creates a QCoreApplication, so the tests run without a display. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAppLocalizations)
#include "tst_applocalizations.moc"
