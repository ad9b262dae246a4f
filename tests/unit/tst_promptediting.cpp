/*
 * Runs fixed pieces of text through the functions that find, check and fill {name} placeholders,
 * split and join tags, and format dates, and compares each result with a written answer. A slot
 * ending in _data fills a table, and Qt Test then calls the slot of the same name once per row,
 * where QFETCH reads the columns by name. Filling placeholders builds on finding them: the names
 * found in a text, in their order, decide which value goes where. The slots share no state, so
 * each can be run alone.
 */
#include "model/carddate.h"
#include "model/tagtext.h"
#include "model/templatevariables.h"

#include <QTest>

using namespace lumarquill;

// The text rules behind the card, the editor and the fill dialog.
class TestPromptEditing : public QObject
{
    Q_OBJECT

private slots:
    void extractVariables_data();
    void extractVariables();
    void lookalikePlaceholders_data();
    void lookalikePlaceholders();
    void substituteVariables_data();
    void substituteVariables();
    void splitTagText_data();
    void splitTagText();
    void joinTagTextRoundTrip();
    void formatCardDate_data();
    void formatCardDate();
};

void TestPromptEditing::extractVariables_data()
{
    // Column names and types must match the QFETCH lines of extractVariables(), because they are
    // looked up when the test runs, not when it is compiled.
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("names");
    // {text} stands in the content twice but is listed once, at the place of its first use. That
    // place is also the position of its value when the text is filled.
    QTest::newRow("order of first appearance") << QStringLiteral("Translate {text} into {lang}, keep {text} short")
                                               << QStringList{QStringLiteral("text"), QStringLiteral("lang")};
    QTest::newRow("adjacent") << QStringLiteral("{a}{b}") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // The first brace meets another opening brace before it is closed, so it counts as plain text
    // and b is the one name found.
    QTest::newRow("unclosed brace before") << QStringLiteral("{a {b}") << QStringList{QStringLiteral("b")};
    // A space inside the braces is not trimmed away: "{ name }" gives no variable at all, and
    // neither does an empty pair.
    QTest::newRow("spaces and empty") << QStringLiteral("{ name } and {}") << QStringList{};
    QTest::newRow("non-ASCII name") << QStringLiteral("{变量}") << QStringList{};
    QTest::newRow("case counts") << QStringLiteral("{Name} {name}") << QStringList{QStringLiteral("Name"), QStringLiteral("name")};
    // The inner pair is the placeholder. The outer braces are ordinary text, which the
    // substitution test relies on too.
    QTest::newRow("double braces") << QStringLiteral("{{name}}") << QStringList{QStringLiteral("name")};
    QTest::newRow("across lines, hyphen and underscore")
        << QStringLiteral("line {target-language}\n{snake_case_1}") << QStringList{QStringLiteral("target-language"), QStringLiteral("snake_case_1")};
}

void TestPromptEditing::extractVariables()
{
    QFETCH(QString, content);
    QFETCH(QStringList, names);
    // The qualified name is needed: inside this slot a plain extractVariables would mean the slot
    // itself, which hides the namespace function.
    QCOMPARE(lumarquill::extractVariables(content), names);
}

void TestPromptEditing::lookalikePlaceholders_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("first");
    // The answer includes the braces and any spaces in them, exactly as they stand in the text.
    QTest::newRow("a Chinese name") << QStringLiteral("去{城市}旅行") << QStringLiteral("{城市}");
    QTest::newRow("spaces around a name") << QStringLiteral("Hi { name }") << QStringLiteral("{ name }");
    QTest::newRow("two words") << QStringLiteral("{first name}") << QStringLiteral("{first name}");
    // {ok} is skipped because it is a real placeholder. Of the two lookalikes left, the earlier
    // one is reported.
    QTest::newRow("the first of several, after a real one") << QStringLiteral("{ok} {预算} {城市}") << QStringLiteral("{预算}");
    // No lookalike is expected as a null string. QCOMPARE takes null and empty strings as equal,
    // so either result passes.
    QTest::newRow("real placeholders only") << QStringLiteral("{a}{target-language}{snake_1}") << QString();
    QTest::newRow("empty and blank braces") << QStringLiteral("{} { }") << QString();
    // Quotes, colons, commas and semicolons between braces mark the text as something other than a
    // mistyped name, so ordinary code is not reported.
    QTest::newRow("JSON and code") << QStringLiteral("{\"a\": 1} {x, y} if (a) { b(); }") << QString();
    QTest::newRow("across a line break") << QStringLiteral("{城\n市}") << QString();
    QTest::newRow("inside double braces the real one counts") << QStringLiteral("{{name}}") << QString();
}

void TestPromptEditing::lookalikePlaceholders()
{
    QFETCH(QString, content);
    QFETCH(QString, first);
    QCOMPARE(lumarquill::firstLookalikePlaceholder(content), first);
}

void TestPromptEditing::substituteVariables_data()
{
    QTest::addColumn<QString>("content");
    // Values go by position: the first belongs to the first name that extractVariables() returns,
    // not to the first pair of braces counted with repeats.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("every occurrence") << QStringLiteral("Translate {text} into {lang}, keep {text} short")
                                      << QStringList{QStringLiteral("hello"), QStringLiteral("French")}
                                      << QStringLiteral("Translate hello into French, keep hello short");
    QTest::newRow("double braces keep the outer ones") << QStringLiteral("{{name}}") << QStringList{QStringLiteral("x")}
                                                       << QStringLiteral("{x}");
    // Without the C++ escapes the value reads $1 \1 $& \\, which a pattern replacement could take
    // as references to a match. It must come out unchanged.
    QTest::newRow("dollar and backslash are literal") << QStringLiteral("{a}") << QStringList{QStringLiteral("$1 \\1 $& \\\\")}
                                                      << QStringLiteral("$1 \\1 $& \\\\");
    // Names are filled in order: {a} gives "<{b}> {b}", and filling {b} then reaches both places.
    QTest::newRow("a later placeholder inside a value is filled") << QStringLiteral("{a} {b}")
                                                                  << QStringList{QStringLiteral("<{b}>"), QStringLiteral("B")}
                                                                  << QStringLiteral("<B> B");
    // Filling {a} with "{a}" changes nothing, then {b} becomes "{a}" as well. The name a has had
    // its turn, so the result is not filled again.
    QTest::newRow("an own or earlier placeholder inside a value stays") << QStringLiteral("{a} {b}")
                                                                        << QStringList{QStringLiteral("{a}"), QStringLiteral("{a}")}
                                                                        << QStringLiteral("{a} {a}");
    QTest::newRow("spaces are values too") << QStringLiteral("[{a}]") << QStringList{QStringLiteral("  ")} << QStringLiteral("[  ]");
}

void TestPromptEditing::substituteVariables()
{
    QFETCH(QString, content);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    // The names come from the content itself, so this also checks that the order found and the
    // order filled agree.
    QCOMPARE(lumarquill::substituteVariables(content, lumarquill::extractVariables(content), values), expected);
}

void TestPromptEditing::splitTagText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("empty") << QString() << QStringList{};
    // After trimming, the pieces are ai, an empty one, AI, ai, and the two Chinese tags. The empty
    // piece and the second ai are dropped, while AI stays because case counts.
    QTest::newRow("dedupe exact, keep case")
        << QStringLiteral("ai, , AI,ai ,写作,翻译")
        << QStringList{QStringLiteral("ai"), QStringLiteral("AI"), QStringLiteral("写作"), QStringLiteral("翻译")};
    QTest::newRow("full-width comma") << QStringLiteral("写作，翻译") << QStringList{QStringLiteral("写作"), QStringLiteral("翻译")};
    QTest::newRow("ideographic comma") << QStringLiteral("写作、 翻译") << QStringList{QStringLiteral("写作"), QStringLiteral("翻译")};
    QTest::newRow("full-width semicolon") << QStringLiteral("写作；翻译") << QStringList{QStringLiteral("写作"), QStringLiteral("翻译")};
    // Duplicates are looked for across the whole text, whichever mark separates them: six pieces
    // leave three tags, in order of first appearance.
    QTest::newRow("mixed, repeats across kinds dropped")
        << QStringLiteral("ai，写作、ai；  ；code,写作")
        << QStringList{QStringLiteral("ai"), QStringLiteral("写作"), QStringLiteral("code")};
    QTest::newRow("ASCII semicolon and other marks stay in the tag")
        << QStringLiteral("a;b，c。d") << QStringList{QStringLiteral("a;b"), QStringLiteral("c。d")};
    QTest::newRow("trims each piece") << QStringLiteral("  writing  ,\tcode\n") << QStringList{QStringLiteral("writing"), QStringLiteral("code")};
    QTest::newRow("only commas") << QStringLiteral(",,, ,") << QStringList{};
}

void TestPromptEditing::splitTagText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tags);
    QCOMPARE(lumarquill::splitTagText(text), tags);
}

void TestPromptEditing::joinTagTextRoundTrip()
{
    const QStringList tags{QStringLiteral("a"), QStringLiteral("b")};
    // The space after the comma is for reading. Splitting trims it off again, so the round trip
    // gives the same tags.
    QCOMPARE(joinTagText(tags), QStringLiteral("a, b"));
    QCOMPARE(lumarquill::splitTagText(joinTagText(tags)), tags);
    // A stored tag holding a comma comes back as separate tags after an editor save.
    QCOMPARE(lumarquill::splitTagText(joinTagText({QStringLiteral("x,y"), QStringLiteral("z")})),
             (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
}

void TestPromptEditing::formatCardDate_data()
{
    QTest::addColumn<QDateTime>("stamp");
    QTest::addColumn<QString>("text");
    // Seconds are cut off, not rounded: 09:07:59.999 shows as 09:07, not 09:08.
    QTest::newRow("padded fields") << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 59, 999)) << QStringLiteral("2024-03-05 09:07");
    QTest::newRow("late evening") << QDateTime(QDate(2024, 12, 31), QTime(23, 59)) << QStringLiteral("2024-12-31 23:59");
    // The time is shown in the stamp's own zone. Converting it to local time first would change
    // the hour on a computer outside UTC.
    QTest::newRow("UTC stays UTC") << QDateTime(QDate(2024, 3, 5), QTime(1, 2), Qt::UTC) << QStringLiteral("2024-03-05 01:02");
}

void TestPromptEditing::formatCardDate()
{
    QFETCH(QDateTime, stamp);
    QFETCH(QString, text);
    QCOMPARE(lumarquill::formatCardDate(stamp), text);
}

QTEST_GUILESS_MAIN(TestPromptEditing)
#include "tst_promptediting.moc"
