/*
 * Switches Chinese on and off through a StandardTranslations object and checks what
 * QCoreApplication::translate then returns for the standard entries of a text field's menu. The
 * data rows give a context, an English source and its Chinese text; another test points the object
 * at an empty folder and expects English to stay. Translators belong to the whole application, so
 * a test that left one installed would spoil the first check of the next row.
 */
#include "l10n/standardtranslations.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace lumarquill;
using namespace Qt::StringLiterals;

namespace
{
// QCoreApplication::translate returns the source text itself when no installed translator knows
// it, so a result equal to the source stands for "still English".
QString translate(const QString &context, const QString &source)
{
    return QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
}
}

class TestStandardTranslations : public QObject
{
    Q_OBJECT

private slots:
    void textFieldEntries_data();
    void textFieldEntries();
    void missingCatalogsLeaveEnglish();
};

void TestStandardTranslations::textFieldEntries_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chinese");

    // Six entries under two contexts make twelve rows, since a translation is looked up by context
    // and source together.
    for (const QString &context : { u"QLineEdit"_s, u"QWidgetTextControl"_s }) {
        const QByteArray c = context.toUtf8();
        QTest::addRow("%s cut", c.constData()) << context << u"Cu&t"_s << u"剪切(&T)"_s;
        QTest::addRow("%s copy", c.constData()) << context << u"&Copy"_s << u"复制(&C)"_s;
        QTest::addRow("%s paste", c.constData()) << context << u"&Paste"_s << u"粘贴(&P)"_s;
        QTest::addRow("%s select all", c.constData()) << context << u"Select All"_s << u"全选"_s;
        QTest::addRow("%s undo", c.constData()) << context << u"&Undo"_s << u"撤消(&U)"_s;
        QTest::addRow("%s delete", c.constData()) << context << u"Delete"_s << u"删除"_s;
    }
}

void TestStandardTranslations::textFieldEntries()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, chinese);

    StandardTranslations translations;
    QCOMPARE(translate(context, source), source);
    translations.setChinese(true);
    QCOMPARE(translate(context, source), chinese);
    translations.setChinese(true); // installing twice must not need two removals
    translations.setChinese(false);
    QCOMPARE(translate(context, source), source);
    translations.setChinese(true);
    QCOMPARE(translate(context, source), chinese);
}

void TestStandardTranslations::missingCatalogsLeaveEnglish()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    StandardTranslations translations(empty.path());
    // Each expected warning must be announced before setChinese(true) logs it; Qt Test also fails
    // the test if an announced message does not come.
    for (const QString &catalog : StandardTranslations::catalogs)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"translations are missing.*"_s + catalog));
    translations.setChinese(true);
    QVERIFY(translations.loadedCatalogs().isEmpty());
    QCOMPARE(translate(u"QLineEdit"_s, u"&Copy"_s), u"&Copy"_s);
}

QTEST_GUILESS_MAIN(TestStandardTranslations)
#include "tst_standardtranslations.moc"
