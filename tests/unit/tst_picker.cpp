// The quick picker's engine: what a query finds and in which order, the marks on the displayed texts, and the
// search thread's rule that the newest query wins.
#include "picker/pickerindex.h"
#include "picker/pickersearch.h"
#include "picker/usagestore.h"
#include "storetesthelpers.h"

#include <QSignalSpy>

#include <random>

using namespace storetest;
using namespace lumarquill::picker;

namespace
{
const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

Prompt fixturePrompt(const QString &id, const QString &title, const QString &content, const QStringList &tags = {})
{
    return Prompt(id, title, content, tags, stamp(2024, 3, 5, 14, 7, 9), std::nullopt, false);
}

// A small library in the shapes that tell the matching rules apart.
QList<Prompt> fixture()
{
    return {
        fixturePrompt(u"notes"_qs, u"Daily standup notes"_qs, u"Yesterday, today, blockers."_qs),
        fixturePrompt(u"agenda"_qs, u"Daily standup agenda"_qs, u"Topics for the meeting."_qs),
        fixturePrompt(u"ideas"_qs, u"Prompt ideas"_qs, u"A list of ideas for new prompts."_qs),
        fixturePrompt(u"codec"_qs, u"Codec settings"_qs, u"Audio options."_qs),
        fixturePrompt(u"translate"_qs, u"翻译成英文"_qs, u"Translate the prompt below into English:\n{text}"_qs, {u"翻译"_qs}),
        fixturePrompt(u"rewrite"_qs, u"重新写一遍"_qs, u"用更简洁的语言重写这段话。"_qs, {u"写作"_qs}),
        fixturePrompt(u"important"_qs, u"重要邮件"_qs, u"帮我写一封正式的邮件。"_qs),
        fixturePrompt(u"travel"_qs, u"行程规划"_qs, u"帮我安排三天的行程。"_qs, {u"旅行"_qs}),
        fixturePrompt(u"bank"_qs, u"银行对账"_qs, u"核对这个月的账单。"_qs),
        fixturePrompt(u"envelope"_qs, u"Red envelope wishes"_qs, u"New year greetings for the family."_qs),
        fixturePrompt(u"review"_qs, u"Code review"_qs, u"Review this diff for bugs.\nBe strict about naming."_qs, {u"dev"_qs}),
        fixturePrompt(u"triage"_qs, u"Triage bugs"_qs, u"Sort the reports by severity."_qs, {u"dev"_qs}),
        fixturePrompt(u"summary"_qs, u"Summarize an article"_qs, u"Summarize the article below in five points."_qs, {u"writing"_qs}),
        fixturePrompt(u"rare"_qs, u"\U00020001号"_qs, u"A character outside the basic plane."_qs),
    };
}

// Prompts with long contents of Chinese characters in random order and English words, as pasted articles are:
// most short pinyin words can be spelled somewhere in them, and a word's first letter comes back many times.
QList<Prompt> longMixedLibrary(int count)
{
    const QString characters = u"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法"
                               "所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四"
                               "重新翻译总结文章邮件代码测试助手要药"_qs;
    const QStringList words = u"translate summarize review prompt code the a of write email"_qs.split(u' ');
    std::mt19937 random(7);
    const auto pick = [&random](qsizetype size) { return qsizetype(random() % quint32(size)); };
    QList<Prompt> prompts;
    for (int n = 0; n < count; ++n) {
        QString content;
        while (content.size() < 1500) {
            if (random() % 4 == 0)
                content += words[pick(words.size())] + u' ';
            else
                content += characters[pick(characters.size())];
        }
        const QString title = words[pick(words.size())] + u' ' + characters.mid(pick(characters.size() - 4), 4);
        prompts.append(fixturePrompt(u"p%1"_qs.arg(n), title, content, {words[pick(words.size())]}));
    }
    return prompts;
}

QStringList idsOf(const PickerResults &results)
{
    QStringList ids;
    for (const PickerHit &hit : results.hits)
        ids.append(hit.promptId);
    return ids;
}

QString marked(const QString &text, const QList<MarkRange> &marks)
{
    QStringList parts;
    for (const MarkRange &mark : marks)
        parts.append(text.mid(mark.start, mark.length));
    return parts.join(u'|');
}
}

class TestPicker : public QObject
{
    Q_OBJECT

private slots:
    void firstResults_data();
    void firstResults();
    void shortWordsForgiveNoTypo();
    void usageBreaksTiesAndAddsToTheScore();
    void emptyQueryListsTheMostUsedFirst();
    void marks_data();
    void marks();
    void snippetIsOneLineAroundTheMatch();
    void aLongerQueryLooksOnlyAmongTheLastMatches();
    void theBestFewAreTheBestOfAll();
    void anyTextIsSearchedSafelyAndTypingNarrowsExactly();
    void newestQueryWins();
    void followsTheLibraryAndItsUse();
};

void TestPicker::firstResults_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected"); // the first results, in order

    QTest::newRow("substring, any case") << u"STANDUP NOTES"_qs << QStringList{u"notes"_qs};
    QTest::newRow("whole word over word prefix") << u"code"_qs << QStringList{u"review"_qs, u"codec"_qs};
    QTest::newRow("word prefix over fuzzy") << u"rev"_qs << QStringList{u"review"_qs, u"envelope"_qs};
    QTest::newRow("title over content") << u"bugs"_qs << QStringList{u"triage"_qs, u"review"_qs};
    QTest::newRow("tags over content") << u"dev"_qs << QStringList{u"review"_qs, u"triage"_qs};
    QTest::newRow("every word somewhere") << u"code strict"_qs << QStringList{u"review"_qs};
    QTest::newRow("fuzzy letters in order") << u"sumart"_qs << QStringList{u"summary"_qs};
    QTest::newRow("Chinese as typed") << u"翻译"_qs << QStringList{u"translate"_qs};
    QTest::newRow("pinyin in full") << u"fanyi"_qs << QStringList{u"translate"_qs};
    QTest::newRow("pinyin initials") << u"fy"_qs << QStringList{u"translate"_qs};
    QTest::newRow("pinyin, the last syllable begun") << u"fany"_qs << QStringList{u"translate"_qs};
    QTest::newRow("pinyin and Latin text") << u"fy prompt"_qs << QStringList{u"translate"_qs};
    QTest::newRow("重 read chong") << u"chongxin"_qs << QStringList{u"rewrite"_qs};
    QTest::newRow("重 read zhong") << u"zhongyao"_qs << QStringList{u"important"_qs};
    QTest::newRow("行 read xing") << u"xingcheng"_qs << QStringList{u"travel"_qs};
    QTest::newRow("行 read hang") << u"yinhang"_qs << QStringList{u"bank"_qs};
    QTest::newRow("ü typed v") << u"lvxing"_qs << QStringList{u"travel"_qs};
    QTest::newRow("ü typed u") << u"luxing"_qs << QStringList{u"travel"_qs};
    QTest::newRow("a character beyond the basic plane") << u"qihao"_qs << QStringList{u"rare"_qs};
    QTest::newRow("typo: a letter missing") << u"sumarize"_qs << QStringList{u"summary"_qs};
    QTest::newRow("typo: a letter extra") << u"summmarize"_qs << QStringList{u"summary"_qs};
    QTest::newRow("typo: a wrong letter") << u"summarixe"_qs << QStringList{u"summary"_qs};
    QTest::newRow("typo: two letters swapped") << u"summraize"_qs << QStringList{u"summary"_qs};
    QTest::newRow("typo: the first letter wrong") << u"xummarize"_qs << QStringList{u"summary"_qs};
    QTest::newRow("two typos are too many") << u"sumarixe"_qs << QStringList{};
    QTest::newRow("nothing") << u"zzqx"_qs << QStringList{};
}

void TestPicker::firstResults()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    const PickerIndex index(fixture());
    const PickerResults results = index.search(query);
    QCOMPARE(idsOf(results).mid(0, expected.size()), expected);
    if (expected.isEmpty())
        QCOMPARE(results.totalMatched, 0);
    QCOMPARE(results.totalMatched, results.hits.size());
}

void TestPicker::shortWordsForgiveNoTypo()
{
    // "bugz" may be "bugs" typed wrong; "bgs" is only ever the letters in order, and "bug" does not make "bog".
    const PickerIndex index({fixturePrompt(u"a"_qs, u"Triage bugs"_qs, QString()), fixturePrompt(u"b"_qs, u"Bog walk"_qs, QString())});
    QCOMPARE(idsOf(index.search(u"bugz")), QStringList{u"a"_qs});
    QCOMPARE(idsOf(index.search(u"bug")), QStringList{u"a"_qs});
}

void TestPicker::usageBreaksTiesAndAddsToTheScore()
{
    // Without use, equal matches keep the library's order; a use puts the used one first.
    const PickerIndex unused(fixture());
    QCOMPARE(idsOf(unused.search(u"standup")), (QStringList{u"notes"_qs, u"agenda"_qs}));
    const PickerIndex used(fixture(), {{u"agenda"_qs, {1, now.addDays(-100)}}}, now);
    QCOMPARE(idsOf(used.search(u"standup")), (QStringList{u"agenda"_qs, u"notes"_qs}));
    QVERIFY(used.search(u"standup").hits[0].score >= used.search(u"standup").hits[1].score);

    // Use adds to the score, but a better match in a better place stays ahead of much use.
    const PickerIndex heavy(fixture(), {{u"review"_qs, {500, now}}}, now);
    QCOMPARE(idsOf(heavy.search(u"bugs")), (QStringList{u"triage"_qs, u"review"_qs}));
    // Recent use weighs more than the same use long ago.
    QVERIFY(frecency({3, now}, now) > frecency({3, now.addDays(-60)}, now));
    QCOMPARE(frecency({4, now.addDays(-qint64(frecencyHalfLifeDays))}, now), 2.0);
}

void TestPicker::emptyQueryListsTheMostUsedFirst()
{
    const UsageMap usage{
        {u"travel"_qs, {1, now.addDays(-2)}},
        {u"summary"_qs, {6, now.addDays(-1)}},
        {u"gone"_qs, {9, now}}, // a prompt no longer in the library
    };
    const PickerIndex index(fixture(), usage, now);
    const PickerResults results = index.search(u"  ", 4);
    QCOMPARE(idsOf(results), (QStringList{u"summary"_qs, u"travel"_qs, u"notes"_qs, u"agenda"_qs}));
    QCOMPARE(results.totalMatched, int(fixture().size()));
    QCOMPARE(results.hits[0].field, MatchField::None);
    QCOMPARE(results.hits[0].snippet, u"Summarize the article below in five points."_qs);
}

void TestPicker::marks_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");   // the marked parts of the title, joined by |
    QTest::addColumn<QStringList>("tags"); // of each tag
    QTest::addColumn<QString>("snippet"); // of the snippet

    QTest::newRow("pinyin marks the characters") << u"fanyi"_qs << u"translate"_qs << u"翻译"_qs << QStringList{u"翻译"_qs} << QString();
    QTest::newRow("initials mark the characters") << u"fy"_qs << u"translate"_qs << u"翻译"_qs << QStringList{u"翻译"_qs} << QString();
    QTest::newRow("a begun syllable marks its character") << u"chongx"_qs << u"rewrite"_qs << u"重新"_qs << QStringList{QString()} << u"重写"_qs;
    QTest::newRow("words in title and content") << u"fy prompt"_qs << u"translate"_qs << u"翻译"_qs << QStringList{u"翻译"_qs} << u"prompt"_qs;
    QTest::newRow("both halves of a pair") << u"qihao"_qs << u"rare"_qs << u"\U00020001号"_qs << QStringList{} << QString();
    QTest::newRow("word prefix") << u"REV"_qs << u"review"_qs << u"rev"_qs << QStringList{QString()} << u"Rev"_qs;
    QTest::newRow("fuzzy marks each letter") << u"cdrv"_qs << u"review"_qs << u"C|d|r|v"_qs << QStringList{QString()} << QString();
    QTest::newRow("typo marks the word typed") << u"summarixe"_qs << u"summary"_qs << u"Summarize"_qs << QStringList{QString()} << u"Summarize"_qs;
    QTest::newRow("several words, joined") << u"stand daily up"_qs << u"notes"_qs << u"Daily|standup"_qs << QStringList{} << QString();
}

void TestPicker::marks()
{
    QFETCH(QString, query);
    QFETCH(QString, id);
    QFETCH(QString, title);
    QFETCH(QStringList, tags);
    QFETCH(QString, snippet);
    const PickerIndex index(fixture());
    const PickerResults results = index.search(query);
    const auto hit = std::find_if(results.hits.begin(), results.hits.end(), [&](const PickerHit &h) { return h.promptId == id; });
    QVERIFY(hit != results.hits.end());
    QCOMPARE(marked(hit->title, hit->titleMarks), title);
    QCOMPARE(hit->tagMarks.size(), hit->tags.size());
    QStringList tagParts;
    for (qsizetype t = 0; t < hit->tags.size(); ++t)
        tagParts.append(marked(hit->tags[t], hit->tagMarks[t]));
    QCOMPARE(tagParts, tags);
    QCOMPARE(marked(hit->snippet, hit->snippetMarks), snippet);
}

void TestPicker::snippetIsOneLineAroundTheMatch()
{
    const QString longLine = u"word "_qs.repeated(40) + u"needle"_qs + u" tail"_qs.repeated(40);
    const PickerIndex index({fixturePrompt(u"a"_qs, u"Title"_qs, u"\n  First line\nsecond line\n"_qs + longLine + u"\nlast"_qs)});

    // The match's line, cut around it.
    const PickerHit hit = index.search(u"needle").hits.value(0);
    QVERIFY(!hit.snippet.contains(u'\n'));
    QVERIFY(hit.snippet.startsWith(u'…') && hit.snippet.endsWith(u'…'));
    QVERIFY(hit.snippet.size() <= 92);
    QCOMPARE(marked(hit.snippet, hit.snippetMarks), u"needle"_qs);
    // A match on the content's second line shows that line.
    QCOMPARE(index.search(u"second").hits.value(0).snippet, u"second line"_qs);
    // Matched elsewhere: the content's first line with text.
    const PickerHit byTitle = index.search(u"title").hits.value(0);
    QCOMPARE(byTitle.field, MatchField::Title);
    QCOMPARE(byTitle.snippet, u"First line"_qs);
    QVERIFY(byTitle.snippetMarks.isEmpty());
}

void TestPicker::aLongerQueryLooksOnlyAmongTheLastMatches()
{
    // Typing on narrows, and gives what a fresh search gives; anything else searches everything again.
    const PickerIndex index(fixture());
    SearchMemory memory;
    const QStringList typed{u"s"_qs, u"su"_qs, u"sum"_qs, u"summ"_qs, u"summa"_qs, u"summa "_qs, u"summa f"_qs, u"summa"_qs,
                            u"x"_qs, u"r"_qs, u"re"_qs, u"rev"_qs, u"revi"_qs, u"f"_qs, u"fy"_qs, u"fy p"_qs, QString()};
    for (const QString &query : typed) {
        const PickerResults narrowed = index.search(query, 50, {}, &memory);
        const PickerResults fresh = index.search(query);
        QCOMPARE(idsOf(narrowed), idsOf(fresh));
        QCOMPARE(narrowed.totalMatched, fresh.totalMatched);
    }
    // Over long contents, where what one keystroke learnt of each content's pinyin is used by the next.
    const PickerIndex mixed(longMixedLibrary(300));
    SearchMemory typing;
    QStringList typedMixed;
    for (const QString &text : {u"zhongyao"_qs, u"tranlsate"_qs, u"smrz"_qs, u"fanyi"_qs, u"fy prompt"_qs, u"fy zhong"_qs})
        for (qsizetype n = 1; n <= text.size(); ++n)
            typedMixed.append(text.first(n));
    for (const QString &query : std::as_const(typedMixed)) {
        const PickerResults narrowed = mixed.search(query, 50, {}, &typing);
        const PickerResults fresh = mixed.search(query);
        QCOMPARE(idsOf(narrowed), idsOf(fresh));
        QCOMPARE(narrowed.totalMatched, fresh.totalMatched);
    }
    // A search of another index does not narrow by this one's matches.
    const PickerIndex other({fixturePrompt(u"x"_qs, u"Summit"_qs, QString())});
    QCOMPARE(idsOf(other.search(u"summ", 50, {}, &memory)), QStringList{u"x"_qs});
}

void TestPicker::theBestFewAreTheBestOfAll()
{
    // A search for the best few leaves out work on prompts that cannot be among them: they must still be the first
    // few of the whole ranking.
    const PickerIndex index(longMixedLibrary(300));
    for (const QString &query : {u"t"_qs, u"zhong"_qs, u"tranl"_qs, u"smr"_qs, u"review"_qs, u"fy prompt"_qs, u"zhongyao"_qs}) {
        const PickerResults all = index.search(query, 1000);
        for (const int limit : {1, 5, 20}) {
            const PickerResults few = index.search(query, limit);
            QCOMPARE(few.totalMatched, all.totalMatched);
            QCOMPARE(idsOf(few), idsOf(all).first(std::min<qsizetype>(limit, all.hits.size())));
        }
    }
}

void TestPicker::anyTextIsSearchedSafelyAndTypingNarrowsExactly()
{
    // Texts and queries of every kind of character: Latin and other letters, digits, spaces and punctuation,
    // Chinese characters with one reading and with several, characters outside the basic plane, a lone half of
    // a surrogate pair, a combining mark. Any of them may be typed; typing on must find what a fresh search finds.
    const QList<QString> pieces{u"a"_qs, u"e"_qs, u"n"_qs, u"g"_qs, u"z"_qs, u"h"_qs, u"o"_qs, u"x"_qs, u"Q"_qs, u"7"_qs, u" "_qs, u"\t"_qs,
                                u"-"_qs, u"{"_qs, u"}"_qs, u"é"_qs, u"ß"_qs, u"中"_qs, u"重"_qs, u"行"_qs, u"翻"_qs, u"译"_qs, u"好"_qs,
                                u"\U00020001"_qs, u"\U0001F600"_qs, QString(QChar(0xD800)), QString(QChar(0xDC00)), u"\u0301"_qs, u"ü"_qs};
    std::mt19937 random(11);
    const auto text = [&](int longest) {
        QString made;
        for (int n = int(random() % quint32(longest)); n > 0; --n)
            made += pieces[qsizetype(random() % quint32(pieces.size()))];
        return made;
    };
    QList<Prompt> prompts;
    for (int n = 0; n < 200; ++n)
        prompts.append(fixturePrompt(u"r%1"_qs.arg(n), text(12), text(300), {text(6), text(6)}));
    const PickerIndex index(prompts);
    for (int round = 0; round < 60; ++round) {
        const QString query = text(9);
        SearchMemory memory;
        for (qsizetype n = 1; n <= query.size(); ++n) {
            const QString typed = query.first(n);
            const PickerResults narrowed = index.search(typed, 10, {}, &memory);
            const PickerResults fresh = index.search(typed, 10);
            QCOMPARE(idsOf(narrowed), idsOf(fresh));
            QCOMPARE(narrowed.totalMatched, fresh.totalMatched);
            for (const PickerHit &hit : fresh.hits) {
                for (const MarkRange &mark : std::as_const(hit.titleMarks))
                    QVERIFY(mark.start >= 0 && mark.length > 0 && mark.start + mark.length <= hit.title.size());
                for (const MarkRange &mark : std::as_const(hit.snippetMarks))
                    QVERIFY(mark.start >= 0 && mark.length > 0 && mark.start + mark.length <= hit.snippet.size());
            }
        }
    }
}

void TestPicker::newestQueryWins()
{
    QTemporaryDir home;
    TestFolders folders;
    folders.applicationSupportFolder = home.path();
    QList<Prompt> library;
    for (int i = 0; i < 20000; ++i)
        library.append(fixturePrompt(QString::number(i), u"Prompt number %1"_qs.arg(i), u"Some longer content to read through. "_qs.repeated(8)));
    library.append(fixturePrompt(u"wanted"_qs, u"Wanted"_qs, QString()));
    QVERIFY(writeBytes(home.path() + u"/lumarquill/prompts.json"_qs, promptdocument::encode(library)));
    PromptStore::Dependencies dependencies;
    dependencies.folders = &folders;
    PromptStore store(dependencies);
    QCoro::waitFor(store.load());

    PickerSearch search(&store, nullptr);
    QSignalSpy ready(&search, &PickerSearch::resultsReady);
    // Each of these searches all 20,000 prompts; only the last one's results may come.
    for (const QString &query : {u"o"_qs, u"on"_qs, u"content zz"_qs, u"wa"_qs})
        search.setQuery(query);
    const quint64 last = search.setQuery(u"wanted"_qs);
    QVERIFY(ready.wait(10000));
    QTest::qWait(200);
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready[0][0].value<quint64>(), last);
    QCOMPARE(idsOf(ready[0][1].value<PickerResults>()), QStringList{u"wanted"_qs});
}

void TestPicker::followsTheLibraryAndItsUse()
{
    QTemporaryDir home;
    TestFolders folders;
    folders.applicationSupportFolder = home.path();
    QVERIFY(writeBytes(home.path() + u"/lumarquill/prompts.json"_qs, promptdocument::encode(fixture())));
    PromptStore::Dependencies dependencies;
    dependencies.folders = &folders;
    dependencies.saveDelay = std::chrono::milliseconds(1);
    PromptStore store(dependencies);
    QCoro::waitFor(store.load());
    UsageStore usage(UsageStore::pathBeside(store.promptFilePath()));
    usage.load();

    PickerSearch search(&store, &usage);
    QSignalSpy ready(&search, &PickerSearch::resultsReady);
    const auto latest = [&] { return ready.last()[1].value<PickerResults>(); };
    const quint64 serial = search.setQuery(QString());
    QVERIFY(ready.wait(5000));
    QCOMPARE(idsOf(latest()).first(), u"notes"_qs);

    // A use re-ranks the current query's results, under the same serial.
    usage.recordUse(u"bank"_qs, QDateTime::currentDateTimeUtc());
    QVERIFY(ready.wait(5000));
    QCOMPARE(ready.last()[0].value<quint64>(), serial);
    QCOMPARE(idsOf(latest()).first(), u"bank"_qs);

    // A prompt added to the library is found; the page's own search does not rebuild anything.
    search.setQuery(u"quarterly"_qs);
    QVERIFY(ready.wait(5000));
    QCOMPARE(latest().totalMatched, 0);
    store.addPrompt(fixturePrompt(u"new"_qs, u"Quarterly report"_qs, QString()));
    QVERIFY(ready.wait(5000));
    QCOMPARE(idsOf(latest()), QStringList{u"new"_qs});
    const qsizetype before = ready.size();
    store.setSearchQuery(u"anything"_qs);
    QTest::qWait(100);
    QCOMPARE(ready.size(), before);

    // A deleted prompt's use is dropped at the next write of the usage file.
    store.removePrompt(u"bank"_qs);
    QVERIFY(ready.wait(5000));
    usage.recordUse(u"new"_qs, QDateTime::currentDateTimeUtc());
    usage.waitForWrites();
    UsageStore reread(usage.filePath());
    QSignalSpy reloaded(&reread, &UsageStore::loaded);
    reread.load();
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(reread.entries().keys(), QStringList{u"new"_qs});
}

QTEST_GUILESS_MAIN(TestPicker)
#include "tst_picker.moc"
