// The quick picker's engine: what a query finds and in which order, the marks on the displayed texts, the
// memory of use and its file, and the search thread's rule that the newest query wins.
#include "picker/pickerindex.h"
#include "picker/pickersearch.h"
#include "picker/usagestore.h"
#include "storetesthelpers.h"

#include <QSignalSpy>

using namespace storetest;
using namespace lumarquill::picker;

Q_DECLARE_METATYPE(lumarquill::picker::MarkRange)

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
        fixturePrompt(QStringLiteral("translate"), QStringLiteral("翻译成英文"), QStringLiteral("请把下面的文字翻译成英文：{text}"),
                      {QStringLiteral("翻译")}),
        fixturePrompt(QStringLiteral("review"), QStringLiteral("Code review"), QStringLiteral("Review this diff for bugs.\nBe strict."),
                      {QStringLiteral("dev")}),
        fixturePrompt(QStringLiteral("summary"), QStringLiteral("Summarize an article"),
                      QStringLiteral("Summarize the article below in five bullet points."), {QStringLiteral("writing")}),
        fixturePrompt(QStringLiteral("email"), QStringLiteral("Polite email"),
                      QStringLiteral("Write a polite email declining the meeting; keep the review short."), {QStringLiteral("Writing")}),
    };
}

QStringList idsOf(const PickerResults &results)
{
    QStringList ids;
    for (const PickerHit &hit : results.hits)
        ids.append(hit.promptId);
    return ids;
}
}

class TestPicker : public QObject
{
    Q_OBJECT

private slots:
    void firstResults_data();
    void firstResults();
    void emptyQueryListsTheMostUsedFirst();
    void marksLandOnTheMatchedCharacters();
    void usageSurvivesARestart();
    void newestQueryWins();
};

void TestPicker::firstResults_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected"); // the first results, in order
    QTest::addColumn<int>("total");

    QTest::newRow("title substring, any case") << QStringLiteral("REVIEW") << QStringList{QStringLiteral("review"), QStringLiteral("email")} << 2;
    QTest::newRow("title over content") << QStringLiteral("review") << QStringList{QStringLiteral("review"), QStringLiteral("email")} << 2;
    QTest::newRow("every word somewhere") << QStringLiteral("polite short") << QStringList{QStringLiteral("email")} << 1;
    QTest::newRow("tags count") << QStringLiteral("writing") << QStringList{QStringLiteral("summary"), QStringLiteral("email")} << 2;
    QTest::newRow("Chinese text") << QStringLiteral("翻译") << QStringList{QStringLiteral("translate")} << 1;
    QTest::newRow("nothing") << QStringLiteral("zzzz") << QStringList{} << 0;
}

void TestPicker::firstResults()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QFETCH(int, total);
    const PickerIndex index(fixture());
    const PickerResults results = index.search(query);
    QCOMPARE(idsOf(results).mid(0, expected.size()), expected);
    QCOMPARE(results.totalMatched, total);
}

void TestPicker::emptyQueryListsTheMostUsedFirst()
{
    const UsageMap usage{
        {QStringLiteral("email"), {3, now.addDays(-1)}},
        {QStringLiteral("summary"), {1, now.addDays(-2)}},
    };
    const PickerIndex index(fixture(), usage, now);
    const PickerResults results = index.search(u"", 3);
    QCOMPARE(idsOf(results), (QStringList{QStringLiteral("email"), QStringLiteral("summary"), QStringLiteral("translate")}));
    QCOMPARE(results.totalMatched, 4);
}

void TestPicker::marksLandOnTheMatchedCharacters()
{
    const PickerIndex index(fixture());
    const PickerResults results = index.search(u"polite short", 1);
    QCOMPARE(results.hits.size(), 1);
    const PickerHit &hit = results.hits.front();
    QCOMPARE(hit.field, MatchField::Title);
    QCOMPARE(hit.title.mid(hit.titleMarks.value(0).start, hit.titleMarks.value(0).length), QStringLiteral("Polite"));
    QCOMPARE(hit.snippet, QStringLiteral("Write a polite email declining the meeting; keep the review short."));
    QVERIFY(!hit.snippetMarks.isEmpty());
    QCOMPARE(hit.tagMarks.size(), hit.tags.size());
}

void TestPicker::usageSurvivesARestart()
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/lumarquill/usage.json");
    LogService log({[] { return QDateTime::currentDateTime(); }, [] { return std::optional<QString>(); }});
    {
        UsageStore usage(path, {&log});
        usage.load();
        usage.recordUse(QStringLiteral("email"), now);
        usage.recordUse(QStringLiteral("email"), now.addSecs(60));
        usage.recordUse(QStringLiteral("review"), now);
    }
    UsageStore again(path, {&log});
    again.load();
    QCOMPARE(again.entries().value(QStringLiteral("email")), (UsageEntry{2, now.addSecs(60)}));
    QCOMPARE(again.entries().value(QStringLiteral("review")).count, 1);
    QVERIFY(again.frecency(QStringLiteral("email"), now) > again.frecency(QStringLiteral("review"), now));
}

void TestPicker::newestQueryWins()
{
    PromptStore store;
    PickerSearch search(&store, nullptr);
    QSignalSpy ready(&search, &PickerSearch::resultsReady);
    search.setQuery(QStringLiteral("r"));
    search.setQuery(QStringLiteral("re"));
    const quint64 last = search.setQuery(QStringLiteral("rev"));
    QVERIFY(ready.wait(5000));
    QTest::qWait(50);
    for (const QList<QVariant> &arguments : std::as_const(ready))
        QCOMPARE(arguments.at(0).value<quint64>(), last);
}

QTEST_GUILESS_MAIN(TestPicker)
#include "tst_picker.moc"
