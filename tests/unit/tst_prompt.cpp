// The prompt record: ids, time stamp text, the JSON object and its reading rules, copyWith.
#include "model/jsonwriter.h"
#include "model/prompt.h"
#include "model/promptid.h"
#include "model/searchcase.h"
#include "model/timestamp.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace lumarquill;

namespace
{
// The optional from fromFields is dereferenced without a check, so the fields must be ones it
// accepts. The microsecond argument is the whole fraction of the second: 120000 is .120, and 1 is
// .000001.
Timestamp stamp(int year, int month, int day, int hour, int minute, int second, int microsecond = 0, bool utc = false)
{
    return *Timestamp::fromFields(year, month, day, hour, minute, second, microsecond, utc);
}

// Passed to Prompt::fromJson as the reading time, which becomes createdAt when the JSON gives no
// usable one. Its written form is repeated as readAt in fromJson_data, so the two have to change
// together.
const Timestamp readingTime = stamp(2024, 3, 9, 14, 5, 31, 250000);

// count arrays one inside the other around inner: "[[inner]]" for 2.
QByteArray nestedArrays(qsizetype count, const QByteArray &inner = {})
{
    // The result is count levels deep, plus whatever depth inner adds. With the default empty
    // inner the innermost array is empty, so 1 gives "[]".
    return QByteArray(count, '[') + inner + QByteArray(count, ']');
}
}

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A slot named like a test with _data added runs before that test and fills its table, and
// the test then runs once for each row.
class TestPrompt : public QObject
{
    Q_OBJECT

private slots:
    void newIdsAreVersion4Uuids();
    void newRecordAndItsJson();
    void jsonTextIsCompactOrderedAndUnescaped();
    void jsonStringsAreWrittenByteForByteAsBefore();
    void formatTimestamp_data();
    void formatTimestamp();
    void parseTimestamp_data();
    void parseTimestamp();
    void timestampsReadBackUnchanged();
    void fromJson_data();
    void fromJson();
    void writeThenReadGivesTheSameRecord_data();
    void writeThenReadGivesTheSameRecord();
    void copyWithReplacesOnlyTheGivenFields();
    void searchLoweringMatchesQtsLowerCase();
};

void TestPrompt::newIdsAreVersion4Uuids()
{
    // The third group has to start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant bits. Upper-case hex digits do not match. The pattern is static, so it is compiled
    // once.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString id = newPromptId();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    // The set drops duplicates, so its size is 500 only if no id came up twice.
    QCOMPARE(seen.size(), 500);
}

void TestPrompt::newRecordAndItsJson()
{
    const Prompt prompt = Prompt::createNew(stamp(2024, 3, 5, 14, 7, 9, 120455));
    QVERIFY(prompt.title().isEmpty());
    QVERIFY(prompt.content().isEmpty());
    QVERIFY(prompt.tags().isEmpty());
    QVERIFY(!prompt.updatedAt());
    QVERIFY(!prompt.favorite());
    // The id differs on each run, so it is taken from the record and set into the expected text.
    // The comparison covers key order and compactness as well as the values: an unset updatedAt is
    // written as null and not left out.
    QCOMPARE(prompt.toJson(),
             QByteArray(R"({"id":")" + prompt.id().toUtf8()
                        + R"(","title":"","content":"","tags":[],"createdAt":"2024-03-05T14:07:09.120455","updatedAt":null,"favorite":false})"));

    // Without a time given, the record is made now.
    const Timestamp before = Timestamp::now();
    const Prompt fresh = Prompt::createNew();
    // Equality is allowed because both clock readings may fall in the same microsecond.
    QVERIFY(fresh.createdAt().wallMicroseconds() >= before.wallMicroseconds());
    QVERIFY(!fresh.createdAt().isUtc());
    QVERIFY(fresh.id() != prompt.id());
}

void TestPrompt::jsonTextIsCompactOrderedAndUnescaped()
{
    const Prompt prompt(QStringLiteral("id-1"), QStringLiteral("写作 \"quoted\" \\ back"), QStringLiteral("line1\nline2\ttab\u0001"),
                        {QStringLiteral("标签"), QStringLiteral("a,b")}, stamp(2024, 3, 5, 14, 7, 9, 120000),
                        stamp(2024, 3, 6, 8, 0, 0, 1, true), true);
    QCOMPARE(prompt.toJson(), QByteArray(R"({"id":"id-1","title":"写作 \"quoted\" \\ back","content":"line1\nline2\ttab\u0001",)"
                                         R"("tags":["标签","a,b"],"createdAt":"2024-03-05T14:07:09.120",)"
                                         R"("updatedAt":"2024-03-06T08:00:00.000001Z","favorite":true})"));
}

void TestPrompt::jsonStringsAreWrittenByteForByteAsBefore()
{
    // Strings are written straight into the output: byte for byte what UTF-8 encoding and then rapidjson's
    // escaping give, for every ASCII character at every place of the groups taken together, every kind of
    // character after ASCII, and surrogates paired and alone. One exception: rapidjson's SSE2 scan leaves the
    // control characters 0x1A to 0x1F raw where it takes sixteen bytes at once, which is not JSON; every
    // control character is escaped now.
    QStringList texts{QString(), QStringLiteral("/ slash \x7f del é ߿ ࠀ 中文 ￿"), QStringLiteral("😀 pair"), QStringLiteral("😀"),
                      QString(QChar(0xD83D)) + u"lone high", u"lone low"_qs + QChar(0xDE00), u"high at the end "_qs + QChar(0xD83D),
                      QString(QChar(0xDE00)) + QChar(0xD83D)};
    // The loop starts at U+0000, so the character under test may be a zero in the middle of the
    // text. Code that stops at a terminating zero would lose the rest.
    for (char16_t c = 0; c < 0x80; ++c) {
        // Counted in eights, 0 and 7 are the ends of the first group, 8 and 15 the ends of the
        // second, and 20 lies inside the third. The 16 letters after the character keep it away
        // from the end of the text: the lengths run from 17 to 37.
        for (const qsizetype at : {0, 7, 8, 15, 20}) {
            QString text = QStringLiteral("abcdefghijklmnopqrst").left(at) + QChar(c) + QStringLiteral("uvwxyzABCDEFGHIJ");
            texts.append(text);
        }
    }
    // Builds the expected bytes independently of JsonWriter: each value is encoded to UTF-8 first
    // and then escaped by rapidjson.
    const auto reference = [](const QStringList &values) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartArray();
        for (const QString &value : values) {
            // Stateless makes the encoder deal with a high surrogate at the end of the value
            // within this call, and not hold it back in the hope of a low one to follow.
            const QByteArray utf8 = QStringEncoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless).encode(value);
            // The size is given explicitly because the value may contain U+0000.
            writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
        }
        writer.EndArray();
        QByteArray written(buffer.GetString(), qsizetype(buffer.GetSize()));
        for (char c = 0x1A; c <= 0x1F; ++c)
            written.replace(QByteArray(1, c), QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0')).toUpper().replace(u"\\U"_qs, u"\\u"_qs).toLatin1());
        return written;
    };
    for (const QString &text : texts) {
        // The second value puts a non-ASCII character straight after the text, so a high surrogate
        // at its end is followed by something that is not its partner. The third value shows that
        // the array goes on correctly after a difficult string.
        const QStringList values{text, text + u"中"_qs, QStringLiteral("after")};
        JsonWriter writer;
        writer.startArray();
        for (const QString &value : values)
            writer.string(value);
        writer.endArray();
        const QByteArray written = writer.toByteArray();
        QCOMPARE(written, reference(values));
        QJsonParseError error;
        // Qt's parser serves as a second judge: equality with the reference alone would not show
        // that the text is valid JSON.
        QJsonDocument::fromJson(written, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    }
}

void TestPrompt::formatTimestamp_data()
{
    // A row must stream its values in the order of the columns and with exactly their types, or Qt
    // Test stops with a type mismatch.
    QTest::addColumn<Timestamp>("timestamp");
    QTest::addColumn<QString>("text");

    QTest::newRow("microseconds") << stamp(2024, 3, 5, 14, 7, 9, 120455) << QStringLiteral("2024-03-05T14:07:09.120455");
    // The fraction has three digits when the microseconds are a multiple of 1000, and six
    // otherwise.
    QTest::newRow("microsecond part zero") << stamp(2024, 3, 5, 14, 7, 9, 120000) << QStringLiteral("2024-03-05T14:07:09.120");
    QTest::newRow("whole second") << stamp(2024, 3, 5, 0, 0, 0) << QStringLiteral("2024-03-05T00:00:00.000");
    QTest::newRow("UTC") << stamp(2024, 3, 5, 6, 7, 9, 0, true) << QStringLiteral("2024-03-05T06:07:09.000Z");
    // Years 0 to 9999 take four digits and no sign. A small negative year keeps four digits after
    // the minus, while beyond four digits the year is padded to six and always signed: 10000
    // becomes +010000.
    QTest::newRow("year 0") << stamp(0, 1, 1, 0, 0, 0) << QStringLiteral("0000-01-01T00:00:00.000");
    QTest::newRow("negative year") << stamp(-5, 6, 7, 8, 9, 10) << QStringLiteral("-0005-06-07T08:09:10.000");
    QTest::newRow("year 9999") << stamp(9999, 12, 31, 23, 59, 59, 999999) << QStringLiteral("9999-12-31T23:59:59.999999");
    QTest::newRow("year 10000") << stamp(10000, 1, 1, 0, 0, 0) << QStringLiteral("+010000-01-01T00:00:00.000");
    QTest::newRow("year -12345") << stamp(-12345, 1, 1, 0, 0, 0) << QStringLiteral("-012345-01-01T00:00:00.000");
}

void TestPrompt::formatTimestamp()
{
    QFETCH(Timestamp, timestamp);
    QFETCH(QString, text);
    // The namespace has to be spelled out: inside the class the plain name means the test slot.
    QCOMPARE(lumarquill::formatTimestamp(timestamp), text);
}

void TestPrompt::parseTimestamp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // the text written back; empty when the text cannot be read

    QTest::newRow("written form") << QStringLiteral("2024-03-05T14:07:09.120455") << QStringLiteral("2024-03-05T14:07:09.120455");
    QTest::newRow("milliseconds") << QStringLiteral("2024-03-05T14:07:09.120") << QStringLiteral("2024-03-05T14:07:09.120");
    QTest::newRow("date only") << QStringLiteral("2024-03-05") << QStringLiteral("2024-03-05T00:00:00.000");
    // The year could also take the six digits 202403, but then only 05 would be left before the T,
    // too little for a month and a day. So the year falls back to four digits: 2024, 03, 05.
    QTest::newRow("no separators") << QStringLiteral("20240305T140709") << QStringLiteral("2024-03-05T14:07:09.000");
    QTest::newRow("space, hours and minutes") << QStringLiteral("2024-03-05 14:07") << QStringLiteral("2024-03-05T14:07:00.000");
    QTest::newRow("hours only") << QStringLiteral("2024-03-05T14") << QStringLiteral("2024-03-05T14:00:00.000");
    QTest::newRow("comma fraction") << QStringLiteral("2024-03-05T14:07:09,5") << QStringLiteral("2024-03-05T14:07:09.500");
    // Digits after the sixth are dropped, not rounded: .1234569 gives 123456 and not 123457.
    QTest::newRow("fraction cut at microseconds") << QStringLiteral("2024-03-05T14:07:09.1234569") << QStringLiteral("2024-03-05T14:07:09.123456");
    QTest::newRow("Z") << QStringLiteral("2024-03-05T14:07:09.120455Z") << QStringLiteral("2024-03-05T14:07:09.120455Z");
    QTest::newRow("lower-case z") << QStringLiteral("2024-03-05T14:07:09z") << QStringLiteral("2024-03-05T14:07:09.000Z");
    // The offset is subtracted to get UTC, and the result is marked as UTC: 14:07:09 less 8 hours
    // is 06:07:09.
    QTest::newRow("+08:00 to UTC") << QStringLiteral("2024-03-05T14:07:09+08:00") << QStringLiteral("2024-03-05T06:07:09.000Z");
    // Subtracting a negative offset adds it: 01:07:09 plus 1 hour 30 minutes is 02:37:09. The
    // colon in the offset is optional.
    QTest::newRow("-0130 to UTC") << QStringLiteral("2024-03-05T01:07:09-0130") << QStringLiteral("2024-03-05T02:37:09.000Z");
    // A space may stand before the offset, and its minutes may be left out. 00:30 less one hour is
    // 23:30 on the day before, so the date changes too.
    QTest::newRow("spaced +01 across midnight") << QStringLiteral("2024-03-05T00:30:00 +01") << QStringLiteral("2024-03-04T23:30:00.000Z");
    QTest::newRow("six-digit year") << QStringLiteral("+012345-01-02T03:04:05.006") << QStringLiteral("+012345-01-02T03:04:05.006");
    QTest::newRow("negative year") << QStringLiteral("-0005-01-01T00:00:00.000") << QStringLiteral("-0005-01-01T00:00:00.000");
    // Here the longest year does fit: 202403 is followed by 05 and 12. This is year 202403, and
    // not 5 March 2024 at 12 hours.
    QTest::newRow("digits decide the year greedily") << QStringLiteral("2024030512") << QStringLiteral("+202403-05-12T00:00:00.000");
    // Fields past their range carry over and are not refused. February 2024 has 29 days, so day 30
    // is 1 March.
    QTest::newRow("day past the month carries") << QStringLiteral("2024-02-30") << QStringLiteral("2024-03-01T00:00:00.000");
    // Month 13 of 2024 is January 2025, and 24:00 on the first is midnight at the start of the
    // second.
    QTest::newRow("month 13 carries") << QStringLiteral("2024-13-01T24:00") << QStringLiteral("2025-01-02T00:00:00.000");

    // From here on the expected text is empty, which stands for a text that must be refused.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one-digit month") << QStringLiteral("2024-3-05") << QString();
    QTest::newRow("T without time") << QStringLiteral("2024-03-05T") << QString();
    QTest::newRow("dot without digits") << QStringLiteral("2024-03-05T14:07:09.") << QString();
    QTest::newRow("slashes") << QStringLiteral("2024/03/05") << QString();
    QTest::newRow("two-digit year") << QStringLiteral("24-03-05") << QString();
    QTest::newRow("zone without time") << QStringLiteral("2024-03-05Z") << QString();
    QTest::newRow("one-digit zone hour") << QStringLiteral("2024-03-05T14:07:09+8") << QString();
    QTest::newRow("leading space") << QStringLiteral(" 2024-03-05") << QString();
    QTest::newRow("trailing space") << QStringLiteral("2024-03-05T14:07:09 ") << QString();
    QTest::newRow("trailing line feed") << QStringLiteral("2024-03-05\n") << QString();
    QTest::newRow("full-width digits") << QStringLiteral("２０２４-03-05") << QString();
    QTest::newRow("seven-digit year") << QStringLiteral("+1000000-01-01") << QString();
    // Six digits with a sign are the right form, as in the +012345 row, so what rules this date
    // out is its distance from the epoch.
    QTest::newRow("beyond the supported range") << QStringLiteral("+275761-01-01") << QString();
    QTest::newRow("not a date") << QStringLiteral("yesterday") << QString();
}

void TestPrompt::parseTimestamp()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The QStringView and std::string_view overloads read UTF-16 and UTF-8. Both get the same text
    // and must agree on whether it can be read and on the time.
    const std::optional<Timestamp> fromText = lumarquill::parseTimestamp(QStringView(text));
    const QByteArray utf8 = text.toUtf8();
    const std::optional<Timestamp> fromUtf8 = lumarquill::parseTimestamp(std::string_view(utf8.constData(), size_t(utf8.size())));
    QCOMPARE(fromText.has_value(), !expected.isEmpty());
    QCOMPARE(fromUtf8.has_value(), !expected.isEmpty());
    // Checking fromText is enough to dereference both: the two comparisons above return from the
    // test on failure, so at this point both hold a value or neither does.
    if (fromText) {
        QCOMPARE(lumarquill::formatTimestamp(*fromText), expected);
        QVERIFY(*fromText == *fromUtf8);
    }
}

void TestPrompt::timestampsReadBackUnchanged()
{
    // Every text the writer makes reads back to the same time, local or UTC, over the whole range.
    const qint64 span = Timestamp::maxDaysFromEpoch * Timestamp::microsecondsPerDay;
    // A fixed start value gives the same sequence on each run, so a failure can be repeated. It
    // must not be zero, because the shifts and exclusive ors below would then yield zero for ever.
    quint64 state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Unsigned arithmetic, then one conversion: the range is wider than a signed value holds halfway.
        qint64 micros = qint64(state % (2 * quint64(span) + 1) - quint64(span));
        // The remainder has the sign of micros, so the subtraction moves towards zero and cannot
        // leave the range: -1234567 becomes -1234000. Taking every third value here and every
        // second one as UTC below covers all four pairings of fraction form and zone.
        if (i % 3 == 0)
            micros -= micros % 1000; // whole milliseconds take the short form
        // micros lies between -span and span, both included; the unchecked dereference relies on
        // fromWallMicroseconds accepting that whole range.
        const Timestamp timestamp = *Timestamp::fromWallMicroseconds(micros, i % 2 == 0);
        const QString text = lumarquill::formatTimestamp(timestamp);
        const std::optional<Timestamp> read = lumarquill::parseTimestamp(QStringView(text));
        QVERIFY2(read && *read == timestamp, qPrintable(text));
    }
}

void TestPrompt::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("failure"); // Prompt::ReadFailure
    QTest::addColumn<QByteArray>("written"); // the record written back, when it was read

    const int none = int(Prompt::ReadFailure::None);
    const int content = int(Prompt::ReadFailure::Content);
    const int syntax = int(Prompt::ReadFailure::Syntax);
    // The written form of readingTime. It appears as createdAt in rows whose JSON has no readable
    // one.
    const QByteArray readAt = "2024-03-09T14:05:31.250";
    // Builds the expected output. The arguments are pieces of JSON and bring their own quotes, so
    // updatedAt can be null or a quoted time; only createdAt is passed bare and quoted here. The
    // stated return type makes the result a QByteArray even if Qt's string builder is switched on,
    // which the column type requires.
    const auto record = [](const QByteArray &id, const QByteArray &title, const QByteArray &content, const QByteArray &tags,
                           const QByteArray &createdAt, const QByteArray &updatedAt, bool favorite) -> QByteArray {
        return R"({"id":)" + id + R"(,"title":)" + title + R"(,"content":)" + content + R"(,"tags":)" + tags + R"(,"createdAt":")"
            + createdAt + R"(","updatedAt":)" + updatedAt + R"(,"favorite":)" + (favorite ? "true" : "false") + "}";
    };

    const QByteArray full = R"({"id":"p1","title":"标题","content":"正文 {name}","tags":["a","b"],)"
                            R"("createdAt":"2024-03-05T14:07:09.120455","updatedAt":"2024-03-06T08:00:00.000","favorite":true})";
    // The input already has the writer's key order and spacing, so it must come back byte for
    // byte.
    QTest::newRow("complete object") << full << none << full;
    QTest::newRow("only an id") << QByteArray(R"({"id":"x"})") << none << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    // Only the kind of the id is checked: an empty string passes, while the rows below refuse a
    // missing, null or numeric one.
    QTest::newRow("any text is an id") << QByteArray(R"({"id":""})") << none << record(R"("")", R"("")", R"("")", "[]", readAt, "null", false);

    // Content stands for valid JSON that does not describe a prompt, Syntax for text that is not
    // valid JSON.
    QTest::newRow("id missing") << QByteArray(R"({"title":"t"})") << content << QByteArray();
    QTest::newRow("id null") << QByteArray(R"({"id":null})") << content << QByteArray();
    QTest::newRow("id a number") << QByteArray(R"({"id":42})") << content << QByteArray();

    // For title, content and tags null counts as missing and gives the empty value. Another wrong
    // kind is a Content failure.
    QTest::newRow("title null") << QByteArray(R"({"id":"x","title":null})") << none
                                << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("title a number") << QByteArray(R"({"id":"x","title":7})") << content << QByteArray();
    QTest::newRow("content null") << QByteArray(R"({"id":"x","content":null})") << none
                                  << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("content an array") << QByteArray(R"({"id":"x","content":[]})") << content << QByteArray();

    QTest::newRow("tags null") << QByteArray(R"({"id":"x","tags":null})") << none
                               << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("tags a string") << QByteArray(R"({"id":"x","tags":"a"})") << content << QByteArray();
    QTest::newRow("tag elements become text") << QByteArray(R"({"id":"x","tags":[1,true,null,"s",false]})") << none
                                              << record(R"("x")", R"("")", R"("")", R"(["1","true","null","s","false"])", readAt, "null", false);
    // A number becomes the text of its value and not its original spelling: 1.50 loses the zero
    // and 1e3 is written out. Minus zero keeps its sign, and the 30-digit integer keeps every
    // digit, which a double could not hold.
    QTest::newRow("numbers as tags") << QByteArray(R"({"id":"x","tags":[1.50,1e3,-0,-7,0.1,123456789012345678901234567890]})") << none
                                     << record(R"("x")", R"("")", R"("")", R"(["1.5","1000","-0","-7","0.1","123456789012345678901234567890"])",
                                               readAt, "null", false);
    // The exponent 99999999999999999999 does not even fit 64 bits. Such a small value still has to
    // read as 0, both in a tag and under an unknown key that is skipped.
    QTest::newRow("numbers with exponents of many digits") << QByteArray(R"({"id":"x","tags":[1e-99999999999999999999,-0E-0000000000000000000000001,12345678901234567890123],"n":1e-99999999999999999999})")
                                                          << none << record(R"("x")", R"("")", R"("")", R"(["0","-0","12345678901234567890123"])", readAt, "null", false);
    // A value too large for a double counts as a Syntax failure, although the text follows the
    // JSON grammar.
    QTest::newRow("a number too large for a double") << QByteArray(R"({"id":"x","tags":[1e99999999999999999999]})") << syntax << QByteArray();
    // An array or object among the tags is rewritten without white space, and that text becomes
    // the tag. Writing the record then escapes it once more: the quote inside v\" gets a backslash
    // for the nested JSON, and both characters are escaped again, giving \\\".
    QTest::newRow("nested tags as compact JSON") << QByteArray(R"({"id":"x","tags":[ ["a" , 1] , {"k" : "v\"" } ]})") << none
                                                 << record(R"("x")", R"("")", R"("")", R"(["[\"a\",1]","{\"k\":\"v\\\"\"}"])", readAt, "null", false);

    // A createdAt that is missing, empty or not a time falls back to the reading time. One of the
    // wrong kind fails the whole record, as the number below shows.
    QTest::newRow("createdAt missing") << QByteArray(R"({"id":"x"})") << none << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("createdAt empty") << QByteArray(R"({"id":"x","createdAt":""})") << none
                                     << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("createdAt unparsable") << QByteArray(R"({"id":"x","createdAt":"03/05/2024"})") << none
                                          << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("createdAt a number") << QByteArray(R"({"id":"x","createdAt":5})") << content << QByteArray();
    QTest::newRow("createdAt with zone") << QByteArray(R"({"id":"x","createdAt":"2024-03-05T14:07:09+08:00"})") << none
                                         << record(R"("x")", R"("")", R"("")", "[]", "2024-03-05T06:07:09.000Z", "null", false);

    // An updatedAt that cannot be read becomes null; the reading time is never put in its place. A
    // number is a Content failure, as for createdAt.
    QTest::newRow("updatedAt empty") << QByteArray(R"({"id":"x","updatedAt":""})") << none
                                     << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("updatedAt unparsable") << QByteArray(R"({"id":"x","updatedAt":"soon"})") << none
                                          << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("updatedAt a number") << QByteArray(R"({"id":"x","updatedAt":5})") << content << QByteArray();
    QTest::newRow("updatedAt Z") << QByteArray(R"({"id":"x","updatedAt":"2024-03-05T14:07:09Z"})") << none
                                 << record(R"("x")", R"("")", R"("")", "[]", readAt, R"("2024-03-05T14:07:09.000Z")", false);

    // Only the JSON literal true sets the flag. Other kinds give false without a failure, unlike
    // title or tags, and a true nested inside an object must not count.
    QTest::newRow("favorite true") << QByteArray(R"({"id":"x","favorite":true})") << none
                                   << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", true);
    QTest::newRow("favorite the string true") << QByteArray(R"({"id":"x","favorite":"true"})") << none
                                              << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("favorite 1") << QByteArray(R"({"id":"x","favorite":1})") << none
                                << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("favorite an object") << QByteArray(R"({"id":"x","favorite":{"a":[true]}})") << none
                                        << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("favorite null") << QByteArray(R"({"id":"x","favorite":null})") << none
                                   << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);

    QTest::newRow("unknown keys dropped") << QByteArray(R"({"extra":{"x":[1,2]},"id":"x","version":2})") << none
                                          << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    // The last value wins for each key separately, the id included.
    QTest::newRow("a key given twice counts once, last") << QByteArray(R"({"id":"x","title":"a","title":"b","id":"y"})") << none
                                                         << record(R"("y")", R"("b")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("escaped key and text") << QByteArray(R"({"\u0069d":"x","title":"\u4e2d\n\"q\""})") << none
                                          << record(R"("x")", R"("中\n\"q\"")", R"("")", "[]", readAt, "null", false);
    // The two escapes form one character, U+1F600, whose UTF-8 bytes are spelled out in the
    // expected title.
    QTest::newRow("surrogate pair escape") << QByteArray(R"({"id":"x","title":"\ud83d\ude00"})") << none
                                           << record(R"("x")", "\"\xF0\x9F\x98\x80\"", R"("")", "[]", readAt, "null", false);

    QTest::newRow("an array is not a prompt") << QByteArray("[]") << content << QByteArray();
    QTest::newRow("a string is not a prompt") << QByteArray(R"("x")") << content << QByteArray();
    QTest::newRow("null is not a prompt") << QByteArray("null") << content << QByteArray();
    QTest::newRow("a number with a long exponent is not a prompt") << QByteArray("1e-99999999999999999999") << content << QByteArray();

    // Nesting: the object is level 1, its "tags" array level 2; json::maxNesting (1024) levels are read.
    const int tooDeep = int(Prompt::ReadFailure::TooDeep);
    // 1 for the object, 1 for the tags array and 1022 for the tag make exactly 1024.
    const QByteArray atLimit = nestedArrays(1022);
    // The tag consists of brackets only, so quotes around it are all it needs to become a JSON
    // string.
    const QByteArray escapedAtLimit = '"' + atLimit + '"';
    QTest::newRow("tag nested to the limit") << R"({"id":"x","tags":[)" + atLimit + "]}" << none
                                             << record(R"("x")", R"("")", R"("")", '[' + escapedAtLimit + ']', readAt, "null", false);
    QTest::newRow("tag nested one level deeper") << R"({"id":"x","tags":[)" + nestedArrays(1023) + "]}" << tooDeep << QByteArray();
    QTest::newRow("tag nested 200,000 levels") << R"({"id":"x","tags":[)" + nestedArrays(200000) + "]}" << tooDeep << QByteArray();
    // Levels: object 1, tags 2, array 3, object 4, and 1021 more make 1025. An element already
    // read and a mix of arrays and objects make no difference to the count.
    QTest::newRow("deep tag after an element") << R"({"id":"x","tags":["a",[{"k":)" + nestedArrays(1021) + "}]]}" << tooDeep << QByteArray();
    // nestedObjects(2) is {"k":{"k":1}}. The number in the middle adds no level.
    const auto nestedObjects = [](qsizetype count) -> QByteArray {
        QByteArray text;
        for (qsizetype i = 0; i < count; ++i)
            text += R"({"k":)";
        return text + "1" + QByteArray(count, '}');
    };
    // The record is level 1, so 1023 nested objects reach 1024. The depth limit also holds for
    // values that are thrown away.
    QTest::newRow("unknown key nested to the limit") << R"({"id":"x","extra":)" + nestedObjects(1023) + "}" << none
                                                     << record(R"("x")", R"("")", R"("")", "[]", readAt, "null", false);
    QTest::newRow("unknown key nested one level deeper") << R"({"id":"x","extra":)" + nestedObjects(1024) + "}" << tooDeep << QByteArray();
    QTest::newRow("favorite nested too deep") << R"({"id":"x","favorite":)" + nestedArrays(1024) + "}" << tooDeep << QByteArray();
    // The wrong kind alone would be a Content failure, but excessive depth takes precedence: 1 +
    // 1024 is 1025 levels.
    QTest::newRow("title of the wrong kind nested too deep") << R"({"id":"x","title":)" + nestedArrays(1024) + "}" << tooDeep << QByteArray();
    // Without an object around it the text may have all 1024 levels itself. It is then read to its
    // end and refused only for not being an object.
    QTest::newRow("array nested to the limit") << nestedArrays(1024) << content << QByteArray();
    QTest::newRow("array nested one level deeper") << nestedArrays(1025) << tooDeep << QByteArray();

    QTest::newRow("trailing comma") << QByteArray(R"({"id":"x",})") << syntax << QByteArray();
    // Skipped values are still checked in full, so an error under an unknown key fails the record.
    QTest::newRow("broken value in an unknown key") << QByteArray(R"({"id":"x","extra":[tru]})") << syntax << QByteArray();
    // Syntax takes precedence over Content: the array is the wrong kind for a title, but it also
    // lacks a comma.
    QTest::newRow("broken value of a wrong kind") << QByteArray(R"({"id":"x","title":[1 2]})") << syntax << QByteArray();
    QTest::newRow("text after the object") << QByteArray(R"({"id":"x"} {})") << syntax << QByteArray();
    // The string at the start would be a Content failure by itself. The text after it makes the
    // whole input a Syntax failure, so reading must not stop at the first value.
    QTest::newRow("text after a string") << QByteArray(R"("x" [{"id":"y"}])") << syntax << QByteArray();
    QTest::newRow("lone surrogate escape") << QByteArray(R"({"id":"\ud800"})") << syntax << QByteArray();
    // The byte 0xC3 opens a two-byte sequence, and 0x28 is not a valid second byte.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"id\":\"\xC3\x28\"}") << syntax << QByteArray();
    // A literal is only the word itself, also as the whole text.
    for (const char *text : {"false|", "falsex", "false1", "truex", "true|", "nullx", "null|", "false |"})
        QTest::addRow("glued literal %s", text) << QByteArray(text) << syntax << QByteArray();
    // White space around a value is allowed, so this is valid JSON of the wrong kind and not a
    // Syntax failure.
    QTest::newRow("a literal with white space is not a prompt") << QByteArray(" false \n") << content << QByteArray();
    QTest::newRow("a number with much white space is not a prompt") << "12.5" + QByteArray(2000, ' ') << content << QByteArray();
    QTest::newRow("a string with much white space is not a prompt") << "\"x\"" + QByteArray(2000, '\n') << content << QByteArray();
}

void TestPrompt::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(int, failure);
    QFETCH(QByteArray, written);

    const Prompt::ReadResult result = Prompt::fromJson(QByteArrayView(json), readingTime);
    QCOMPARE(int(result.failure), failure);
    // The three parts of the result go together: a prompt is present and the error text empty
    // exactly when the failure is None.
    QCOMPARE(result.prompt.has_value(), failure == int(Prompt::ReadFailure::None));
    QCOMPARE(result.error.isEmpty(), failure == int(Prompt::ReadFailure::None));
    if (result.prompt)
        QCOMPARE(result.prompt->toJson(), written);
}

void TestPrompt::writeThenReadGivesTheSameRecord_data()
{
    QTest::addColumn<Prompt>("prompt");
    QTest::newRow("new record") << Prompt::createNew(stamp(2024, 3, 5, 14, 7, 9, 120455));
    // Takes in the awkward cases at once: characters that need escapes, an empty tag, a negative
    // year, the smallest and largest microsecond parts, and one local and one UTC time.
    QTest::newRow("every field set") << Prompt(QStringLiteral("id"), QStringLiteral("翻译助手 Translator"), QStringLiteral("把 {text} 翻译成英文。\n\"Quote\" \\ \u0007"),
                                              {QStringLiteral("中文"), QStringLiteral("Tag"), QString()}, stamp(-44, 3, 15, 12, 0, 0, 1),
                                              stamp(2024, 3, 6, 8, 0, 0, 999999, true), true);
    // 6000 microseconds are written as .006, and the three digits must read back as 6000.
    QTest::newRow("updatedAt local, microseconds zero") << Prompt(QStringLiteral("x"), QString(), QString(), {}, stamp(2024, 1, 1, 0, 0, 0),
                                                                 stamp(2024, 1, 2, 3, 4, 5, 6000), false);
}

void TestPrompt::writeThenReadGivesTheSameRecord()
{
    QFETCH(Prompt, prompt);
    // The view points into a temporary that is gone after this statement, so the result must not
    // refer to the JSON text. If createdAt were not read back, readingTime would take its place
    // and the comparison below would fail.
    const Prompt::ReadResult read = Prompt::fromJson(QByteArrayView(prompt.toJson()), readingTime);
    QVERIFY2(read.prompt, qPrintable(read.error));
    QVERIFY(*read.prompt == prompt);
    // Comparing the written text as well does not depend on what the equality operator covers.
    QCOMPARE(read.prompt->toJson(), prompt.toJson());
}

void TestPrompt::copyWithReplacesOnlyTheGivenFields()
{
    const Prompt original(QStringLiteral("id"), QStringLiteral("Title"), QStringLiteral("Body"), {QStringLiteral("Tag")},
                          stamp(2024, 3, 5, 14, 7, 9), stamp(2024, 3, 6, 8, 0, 0), false);

    const Prompt unchanged = original.copyWith({});
    QVERIFY(unchanged == original);

    // The designated initializers must follow the order in which the fields are declared. Fields
    // not named here stay unset and keep the original's value.
    const Prompt favourite = original.copyWith({.favorite = true});
    QVERIFY(favourite.favorite());
    QVERIFY(!original.favorite()); // the original stays as it was
    QVERIFY(favourite.copyWith({.favorite = false}) == original);

    // An empty OptionalTimestamp is a given value and clears the time. Leaving updatedAt out keeps
    // it, as the first copy showed.
    const Prompt cleared = original.copyWith({.updatedAt = Prompt::OptionalTimestamp()});
    QVERIFY(!cleared.updatedAt());
    QCOMPARE(cleared.title(), original.title());

    const Prompt edited = original.copyWith({.title = QStringLiteral("New TITLE"), .content = QStringLiteral("New BODY"),
                                             .tags = QStringList{QStringLiteral("X"), QStringLiteral("y")},
                                             .updatedAt = Prompt::OptionalTimestamp(stamp(2024, 4, 1, 0, 0, 0))});
    QCOMPARE(edited.id(), original.id());
    QCOMPARE(edited.createdAt(), original.createdAt());
    QCOMPARE(edited.title(), QStringLiteral("New TITLE"));
    // The extra parentheses keep the preprocessor from taking the comma in the braces as one
    // between macro arguments.
    QCOMPARE(edited.tags(), (QStringList{QStringLiteral("X"), QStringLiteral("y")}));
    QCOMPARE(*edited.updatedAt(), stamp(2024, 4, 1, 0, 0, 0));

    const Prompt moved = original.copyWith({.id = QStringLiteral("other"), .createdAt = stamp(2000, 1, 1, 0, 0, 0)});
    QCOMPARE(moved.id(), QStringLiteral("other"));
    QCOMPARE(moved.createdAt(), stamp(2000, 1, 1, 0, 0, 0));
}

void TestPrompt::searchLoweringMatchesQtsLowerCase()
{
    // Every character of the Basic Multilingual Plane, alone and among ASCII and Chinese text.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        // Half of a surrogate pair is not a character by itself; one lone surrogate is tried in
        // the samples further down.
        if (QChar::isSurrogate(c))
            continue;
        const QString alone{QChar(char16_t(c))};
        const QString mixed = QStringLiteral("Ab 中文 ") + alone + QStringLiteral(" Zz");
        QVERIFY2(lowerForSearch(alone) == alone.toLower(), qPrintable(QString::number(uint(c), 16)));
        QVERIFY2(lowerForSearch(mixed) == mixed.toLower(), qPrintable(QString::number(uint(c), 16)));
        // Text said to need only its ASCII letters lowered does, wherever the character stands: in the groups of
        // eight looked at together or in the rest after them.
        for (const qsizetype at : {0, 11, 16}) {
            QString text = QStringLiteral("Ab中文 xyZ 中文abc DEF");
            text[at] = QChar(char16_t(c));
            // The buffer starts uninitialized, so lowerAsciiInto has to write every one of its
            // characters.
            QString asciiLowered(text.size(), Qt::Uninitialized);
            lowerAsciiInto(text, reinterpret_cast<char16_t *>(asciiLowered.data()));
            // The promise is checked in one direction only: when canLowerAsciiOnly agrees, ASCII
            // lowering must equal Qt's. It may refuse a text that would have come out right.
            if (canLowerAsciiOnly(text))
                QVERIFY2(asciiLowered == text.toLower(), qPrintable(QString::number(uint(c), 16)));
        }
    }
    // Cases the loop cannot reach: a letter outside the Basic Multilingual Plane, stored as two
    // units, and whole words and an empty text. The lower case of İ is two characters in Qt, so
    // the result can be longer than the input.
    const QStringList samples{QStringLiteral("Deseret \U00010400 letter"), QStringLiteral("İstanbul"), QStringLiteral("ΣΊΣΥΦΟΣ"),
                              QStringLiteral("ＡＢＣ全角"), QString(), QStringLiteral("已经是小写 only"), QStringLiteral("\xD800 lone")};
    for (const QString &sample : samples)
        QCOMPARE(lowerForSearch(sample), sample.toLower());
    // Nothing to lower: the same text, shared.
    const QString chinese = QStringLiteral("翻译成英文，谢谢。");
    // Comparing addresses shows that no copy was made; comparing the text would pass with a copy
    // too.
    QVERIFY(lowerForSearch(chinese).constData() == chinese.constData());
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPrompt)
#include "tst_prompt.moc"
