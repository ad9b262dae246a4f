/*
 * Checks what an assistive tool is told about text, at two levels. The table-driven tests hand a
 * string and an offset straight to textRange and languageRun and compare the UTF-16 positions that
 * come back, where a start of -1 means there is no such range. The last test builds real Qt Quick
 * fields from QML and asks the same questions through QAccessible, so it needs installInterfaces
 * to have run, which initTestCase takes care of before the first test.
 */
#include "accessibility/accessibleinterfaces.h"
#include "accessibility/textboundaries.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using accessibility::TextSide;

// Both types travel through QVariant as QTest columns, and QFETCH needs their metatype to get them
// out again.
Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)
Q_DECLARE_METATYPE(accessibility::TextSide)

// What a screen reader gets when it asks a one-line field for the character, word or line around an offset:
// above all, an answer at the end of the text, where the caret sits when a field takes the focus.
class TestAccessibleText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ranges_data();
    void ranges();
    void languageRuns_data();
    void languageRuns();
    void fieldAnswersAtTheEnd_data();
    void fieldAnswersAtTheEnd();

private:
    // Outlives the component and the item of each row, which are locals of the test function.
    QQmlEngine m_engine;
};

void TestAccessibleText::initTestCase()
{
    // Has to come before the first queryAccessibleInterface call, or the fields would be answered
    // by Qt's own interface.
    accessibility::installInterfaces();
}

void TestAccessibleText::ranges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QAccessible::TextBoundaryType>("type");
    QTest::addColumn<TextSide>("side");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    const QString text = u"code review"_s;
    const auto word = QAccessible::WordBoundary;
    // The text is 11 long, so 11 is a valid offset with no word on it: the answer is an empty
    // range there, 11 to 11, and not the -1 of a failure.
    QTest::newRow("word at the end") << text << 11 << word << TextSide::At << QString() << 11 << 11;
    // An offset of -1 stands for the end of the text and gives the same answer as 11.
    QTest::newRow("word at the end, as -1") << text << -1 << word << TextSide::At << QString() << 11 << 11;
    QTest::newRow("word before the end") << text << 11 << word << TextSide::Before << u"review"_s << 5 << 11;
    QTest::newRow("word after the end") << text << 11 << word << TextSide::After << QString() << -1 << -1;
    QTest::newRow("word at the start") << text << 0 << word << TextSide::At << u"code"_s << 0 << 4;
    QTest::newRow("word inside a word") << text << 7 << word << TextSide::At << u"review"_s << 5 << 11;
    // A space counts as a segment of its own when looking back: offset 5 starts "review", and the
    // segment before it is 4 to 5.
    QTest::newRow("space before a word") << text << 5 << word << TextSide::Before << u" "_s << 4 << 5;
    // Looking forward from the space at 4 gives the next word, 5 to 11.
    QTest::newRow("word after a word") << text << 4 << word << TextSide::After << u"review"_s << 5 << 11;
    QTest::newRow("word before the start") << text << 0 << word << TextSide::Before << QString() << -1 << -1;
    // Unlike a text ending in a word, one ending in a space answers with that space: length 7,
    // range 6 to 7.
    QTest::newRow("trailing space at the end") << u"review "_s << 7 << word << TextSide::At << u" "_s << 6 << 7;
    // Offset 0 is also the end here, yet an empty text has no range at all, not an empty one.
    QTest::newRow("word in an empty text") << QString() << 0 << word << TextSide::At << QString() << -1 << -1;
    QTest::newRow("offset past the end") << text << 12 << word << TextSide::At << QString() << -1 << -1;
    // Characters have no empty range at the end, unlike words.
    QTest::newRow("character at the end") << text << 11 << QAccessible::CharBoundary << TextSide::At << QString() << -1 << -1;
    QTest::newRow("character before the end, Chinese")
        << u"写诗"_s << 2 << QAccessible::CharBoundary << TextSide::Before << u"诗"_s << 1 << 2;
    QTest::newRow("character after, Chinese") << u"写诗"_s << 0 << QAccessible::CharBoundary << TextSide::After << u"诗"_s << 1 << 2;
    // The space after the full stop belongs to the first sentence, 0 to 5, so "Two" runs from 5 to
    // 8 and the end again gives an empty range.
    QTest::newRow("sentence at the end") << u"One. Two"_s << 8 << QAccessible::SentenceBoundary << TextSide::At << QString() << 8 << 8;
    QTest::newRow("sentence before the end") << u"One. Two"_s << 8 << QAccessible::SentenceBoundary << TextSide::Before << u"Two"_s << 5
                                             << 8;
    // The whole text is the one line, even from its end, so nothing can come before it.
    QTest::newRow("line at the end is the field") << text << 11 << QAccessible::LineBoundary << TextSide::At << text << 0 << 11;
    QTest::newRow("no line before one line") << text << 11 << QAccessible::LineBoundary << TextSide::Before << QString() << -1 << -1;
}

void TestAccessibleText::ranges()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QAccessible::TextBoundaryType, type);
    QFETCH(TextSide, side);
    QFETCH(QString, expected);
    QFETCH(int, start);
    QFETCH(int, end);

    const accessibility::TextRange range = accessibility::textRange(text, offset, type, side);
    QCOMPARE(range.start, start);
    QCOMPARE(range.end, end);
    // A missing range has no text to cut out; it counts as an empty string.
    QCOMPARE(range.start < 0 ? QString() : text.mid(range.start, range.end - range.start), expected);
}

void TestAccessibleText::languageRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("language");

    // Spaces and signs join the run before them: 0 to 3 is Chinese with its space, 3 to 15 is
    // English with the wide comma at 14, and 15 to 16 is the last character.
    const QString mixed = u"翻译 code review，好"_s;
    QTest::newRow("Chinese with the space after it") << mixed << 0 << 0 << 3 << u"zh"_s;
    QTest::newRow("English inside Chinese") << mixed << 5 << 3 << 15 << u"en"_s;
    QTest::newRow("the last character") << mixed << 15 << 15 << 16 << u"zh"_s;
    QTest::newRow("the end is the last run's") << mixed << 16 << 15 << 16 << u"zh"_s;
    QTest::newRow("signs at the start take the first language") << u"«Code» 审查"_s << 0 << 0 << 7 << u"en"_s;
    QTest::newRow("one language") << u"Code review checklist"_s << 21 << 0 << 21 << u"en"_s;
    // Without a letter of either language the whole text is one run whose language stays empty.
    QTest::newRow("neither") << u"12, 34"_s << 3 << 0 << 6 << QString();
    QTest::newRow("empty") << QString() << 0 << 0 << 0 << QString();
    QTest::newRow("past the end") << u"abc"_s << 4 << -1 << -1 << QString();
    // U+20000 and U+2A6A5 are Han characters outside the first plane: two code units each, one run.
    QTest::newRow("Han beyond the first plane") << u"ab \U00020000\U0002A6A5"_s << 3 << 3 << 7 << u"zh"_s;
}

void TestAccessibleText::languageRuns()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, language);

    const accessibility::LanguageRun run = accessibility::languageRun(text, offset);
    QCOMPARE(run.range.start, start);
    QCOMPARE(run.range.end, end);
    QCOMPARE(run.language, language);
}

void TestAccessibleText::fieldAnswersAtTheEnd_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("before");

    const QString input = uR"(import QtQuick
TextInput { text: "code review"; Accessible.name: "Title" })"_s;
    const QString field = uR"(import QtQuick
import QtQuick.Controls
TextField { text: "写一首诗 poem"; Accessible.name: "Search" })"_s;
    QTest::newRow("TextInput") << input << u"review"_s;
    QTest::newRow("TextField") << field << u"poem"_s;
}

// Qt 6.4's own interface never returns from the word at the end of the text: this test then hangs until QTest's
// watchdog ends it.
void TestAccessibleText::fieldAnswersAtTheEnd()
{
    QFETCH(QString, source);
    QFETCH(QString, before);

    QQmlComponent component(&m_engine);
    component.setData(source.toUtf8(), QUrl());
    // create() hands ownership to the caller and returns null on a QML error, which the next check
    // prints.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *item = qobject_cast<QQuickItem *>(object.get());
    QVERIFY(item);

    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(item);
    QVERIFY(field);
    QCOMPARE(field->role(), QAccessible::EditableText);
    QVERIFY(!field->text(QAccessible::Name).isEmpty());
    QAccessibleTextInterface *text = field->textInterface();
    QVERIFY(text);
    const int end = text->characterCount();
    // Neither a valid offset nor the -1 of a missing range, so an output that was not written
    // shows up.
    int start = -2;
    int stop = -2;
    QCOMPARE(text->textAtOffset(end, QAccessible::WordBoundary, &start, &stop), QString());
    QCOMPARE(start, end);
    QCOMPARE(text->textBeforeOffset(end, QAccessible::WordBoundary, &start, &stop), before);
    // Only the end is compared, as the start differs between the two fields.
    QCOMPARE(stop, end);
    QCOMPARE(text->textAfterOffset(end, QAccessible::WordBoundary, &start, &stop), QString());
    QCOMPARE(text->textAtOffset(-1, QAccessible::WordBoundary, &start, &stop), QString());
}

QTEST_MAIN(TestAccessibleText)
#include "tst_accessibletext.moc"
