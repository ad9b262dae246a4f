// The library's sort orders: each ranks a fixture as a person expects, titles are collated for the language
// (Chinese by pinyin), and the store's search, tags, favourites and paging work on the sorted list, a large
// library's ranking made on a worker included.
#include "storetesthelpers.h"

#include "store/promptorder.h"
#include "store/promptstore.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumarquill;
using namespace Qt::StringLiterals;
using storetest::makePrompt;
using storetest::stamp;

namespace
{
Prompt promptAt(const QString &id, const QString &title, const Timestamp &created, const Prompt::OptionalTimestamp &updated = std::nullopt)
{
    return Prompt(id, title, title + u" content"_s, {}, created, updated, false);
}

// Added in this order; made and edited at different times, with a tie in each.
QList<Prompt> fixture()
{
    return {
        promptAt(u"a"_s, u"banana"_s, stamp(2024, 1, 3, 9, 0, 0)),
        promptAt(u"b"_s, u"Apple"_s, stamp(2024, 1, 5, 9, 0, 0), stamp(2024, 1, 6, 9, 0, 0)),
        promptAt(u"c"_s, u"翻译"_s, stamp(2024, 1, 1, 9, 0, 0), stamp(2024, 2, 1, 9, 0, 0)),
        promptAt(u"d"_s, u"摘要"_s, stamp(2024, 1, 5, 9, 0, 0)),
        // Read with a zone: 08:00 UTC is after 2024-01-05 09:00 local (the tests run in UTC).
        promptAt(u"e"_s, u"中文 10"_s, stamp(2024, 1, 6, 8, 0, 0, 0, true)),
        promptAt(u"f"_s, u"中文 9"_s, stamp(2024, 1, 2, 9, 0, 0)),
    };
}

QStringList idsOf(const QList<Prompt> &prompts)
{
    QStringList ids;
    for (const Prompt &prompt : prompts)
        ids.append(prompt.id());
    return ids;
}

QStringList idsInOrder(const QList<Prompt> &prompts, const std::vector<qsizetype> &positions)
{
    QStringList ids;
    for (const qsizetype position : positions)
        ids.append(prompts[position].id());
    return ids;
}
}

class TestPromptOrder : public QObject
{
    Q_OBJECT

private slots:
    void ordersRankTheFixture_data();
    void ordersRankTheFixture();
    void pinyinSpelling_data();
    void pinyinSpelling();
    void namesRoundTrip();
    void searchTagsFavouritesAndPagesFollowTheOrder();
    void largeLibraryIsRankedOnAWorkerAndFollowsChanges();
    void largeLibraryKeepsItsOrderWhileAChangeIsRanked_data();
    void largeLibraryKeepsItsOrderWhileAChangeIsRanked();
};

void TestPromptOrder::ordersRankTheFixture_data()
{
    QTest::addColumn<SortOrder>("order");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("as added") << SortOrder::AsAdded << false << QStringList { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s };
    // b and d were made at the same moment: they keep the list's order.
    QTest::newRow("newest first") << SortOrder::Newest << false << QStringList { u"e"_s, u"b"_s, u"d"_s, u"a"_s, u"f"_s, u"c"_s };
    // A prompt never edited counts from when it was made.
    QTest::newRow("recently edited") << SortOrder::RecentlyEdited << false
                                     << QStringList { u"c"_s, u"b"_s, u"e"_s, u"d"_s, u"a"_s, u"f"_s };
    // Counts: c 3, f 3 (a tie, list order), a 1; the others were never copied.
    QTest::newRow("most used") << SortOrder::MostUsed << false << QStringList { u"c"_s, u"f"_s, u"a"_s, u"b"_s, u"d"_s, u"e"_s };
    // Chinese: fan yi, zhai yao, zhong wen 10, zhong wen 9, among the Latin titles, case aside.
    QTest::newRow("title, Chinese by pinyin") << SortOrder::Title << true << QStringList { u"b"_s, u"a"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s };
}

void TestPromptOrder::ordersRankTheFixture()
{
    QFETCH(SortOrder, order);
    QFETCH(bool, chinese);
    QFETCH(QStringList, expected);
    const QList<Prompt> prompts = fixture();
    const sortorder::Context context { .chinese = chinese, .useCounts = { { u"c"_s, 3 }, { u"f"_s, 3 }, { u"a"_s, 1 }, { u"gone"_s, 9 } } };
    QCOMPARE(idsInOrder(prompts, sortorder::sortedPositions(prompts, order, context)), expected);
}

void TestPromptOrder::pinyinSpelling_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("spelled");

    QTest::newRow("han") << u"翻译"_s << u"fan yi "_s;
    QTest::newRow("mixed") << u"Apple 中文!"_s << u"Apple zhong wen !"_s;
    // A character of several readings takes its main one.
    QTest::newRow("several readings") << u"重要"_s << u"zhong yao "_s;
    // A character outside the basic plane without a reading stays whole.
    QTest::newRow("emoji") << u"😀a"_s << u"😀a"_s;
}

void TestPromptOrder::pinyinSpelling()
{
    QFETCH(QString, title);
    QFETCH(QString, spelled);
    QCOMPARE(sortorder::pinyinSpelling(title), spelled);
}

void TestPromptOrder::namesRoundTrip()
{
    for (const SortOrder order :
        { SortOrder::AsAdded, SortOrder::Newest, SortOrder::RecentlyEdited, SortOrder::Title, SortOrder::MostUsed })
        QCOMPARE(sortorder::fromName(sortorder::name(order)), std::optional(order));
    QCOMPARE(sortorder::fromName(u"sideways"_s), std::nullopt);
    QCOMPARE(sortorder::fromName(QString()), std::nullopt);
}

void TestPromptOrder::searchTagsFavouritesAndPagesFollowTheOrder()
{
    storetest::TestFolders folders;
    PromptStore store(PromptStore::Dependencies { .folders = &folders });
    // Added from "Prompt 24" down to "Prompt 00": by title they come the other way round.
    for (int i = 24; i >= 0; --i)
        store.addPrompt(makePrompt(u"id-%1"_s.arg(i), u"Prompt %1"_s.arg(QString::number(i).rightJustified(2, u'0')),
            { i % 2 ? u"odd"_s : u"even"_s }, i % 3 == 0));
    const auto pageTitles = [&store] { return storetest::titlesOf(store.pagePrompts()); };
    const auto titles = [](std::initializer_list<int> numbers) {
        QStringList list;
        for (const int n : numbers)
            list.append(u"Prompt %1"_s.arg(QString::number(n).rightJustified(2, u'0')));
        return list;
    };

    QSignalSpy changed(&store, &PromptStore::changed);
    store.setPage(2);
    store.setSortOrder(SortOrder::Title);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(store.sortOrderName(), u"title"_s);
    // A new order starts on page 1.
    QCOMPARE(store.currentPage(), 1);
    QCOMPARE(pageTitles(), titles({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    store.nextPage();
    QCOMPARE(pageTitles(), titles({ 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }));
    QCOMPARE(store.filteredCount(), 25);

    store.toggleTag(u"odd"_s);
    QCOMPARE(pageTitles(), titles({ 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 }));
    store.toggleShowOnlyFavorites();
    QCOMPARE(pageTitles(), titles({ 3, 9, 15, 21 }));
    store.clearTagFilter();
    store.setSearchQuery(u"prompt 1"_s);
    QCOMPARE(pageTitles(), titles({ 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }));
    QCOMPARE(store.filteredCount(), 10);

    // Back to the list's own order: as added.
    store.clearSearch();
    store.setSortOrder(SortOrder::AsAdded);
    QCOMPARE(pageTitles(), titles({ 24, 23, 22, 21, 20, 19, 18, 17, 16, 15 }));

    // By use: the counts come from outside, and a change of them ranks again.
    store.setSortOrder(SortOrder::MostUsed);
    store.setSortContext({ .chinese = false, .useCounts = { { u"id-5"_s, 2 }, { u"id-7"_s, 4 } } });
    QCOMPARE(pageTitles().mid(0, 3), titles({ 7, 5, 24 }));
    store.setSortContext({ .chinese = false, .useCounts = { { u"id-5"_s, 6 }, { u"id-7"_s, 4 } } });
    QCOMPARE(pageTitles().mid(0, 3), titles({ 5, 7, 24 }));
}

void TestPromptOrder::largeLibraryIsRankedOnAWorkerAndFollowsChanges()
{
    storetest::TestFolders folders;
    PromptStore store(PromptStore::Dependencies { .folders = &folders });
    const int count = int(PromptOrder::workerFrom) + 100;
    QList<Prompt> records;
    for (int i = count - 1; i >= 0; --i)
        records.append(makePrompt(u"id-%1"_s.arg(i), u"Prompt %1"_s.arg(QString::number(i).rightJustified(5, u'0'))));
    store.restoreLibrary(records);
    const auto firstTitles = [&store](int n) { return storetest::titlesOf(store.pagePrompts()).mid(0, n); };

    QSignalSpy changed(&store, &PromptStore::changed);
    store.setSortOrder(SortOrder::Title);
    // The ranking comes from the worker, with a notification of its own.
    QTRY_COMPARE(firstTitles(2), (QStringList { u"Prompt 00000"_s, u"Prompt 00001"_s }));
    QVERIFY(changed.size() >= 2);

    // An edit is ranked again: the renamed prompt comes first once the worker is done.
    Prompt renamed = *store.promptById(u"id-40"_s);
    store.updatePrompt(renamed.copyWith({ .title = u"A first"_s }));
    QTRY_COMPARE(firstTitles(2), (QStringList { u"A first"_s, u"Prompt 00000"_s }));

    // A removal changes the length; the page is sorted again once the new ranking is in.
    store.removePrompt(u"id-0"_s);
    QTRY_COMPARE(firstTitles(2), (QStringList { u"A first"_s, u"Prompt 00001"_s }));
    QCOMPARE(store.filteredCount(), count - 1);

    // Newest first, on the same worker: every prompt was made at the same moment, so the list's order holds.
    store.setSortOrder(SortOrder::Newest);
    QTRY_COMPARE(idsOf(store.pagePrompts()).mid(0, 2), (QStringList { u"id-%1"_s.arg(count - 1), u"id-%1"_s.arg(count - 2) }));
}

void TestPromptOrder::largeLibraryKeepsItsOrderWhileAChangeIsRanked_data()
{
    QTest::addColumn<SortOrder>("order");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("meanwhile"); // the page's first titles before the worker is done
    QTest::addColumn<QStringList>("ranked"); // and after

    QTest::newRow("title, removed") << SortOrder::Title << u"remove"_s << QStringList { u"Prompt 00001"_s, u"Prompt 00002"_s }
                                    << QStringList { u"Prompt 00001"_s, u"Prompt 00002"_s };
    QTest::newRow("title, added") << SortOrder::Title << u"add"_s << QStringList { u"Prompt 00000"_s, u"Prompt 00001"_s }
                                  << QStringList { u"0 new"_s, u"Prompt 00000"_s };
    QTest::newRow("title, file rewritten in another order")
        << SortOrder::Title << u"reverse"_s << QStringList { u"Prompt 00000"_s, u"Prompt 00001"_s }
        << QStringList { u"Prompt 00000"_s, u"Prompt 00001"_s };
    QTest::newRow("newest, added") << SortOrder::Newest << u"add"_s << QStringList { u"0 new"_s, u"Prompt 00000"_s }
                                   << QStringList { u"0 new"_s, u"Prompt 00000"_s };
}

// A change to a large library is ranked on the worker; until then the page keeps the order it had, the change
// in it, instead of showing the list's own order.
void TestPromptOrder::largeLibraryKeepsItsOrderWhileAChangeIsRanked()
{
    QFETCH(SortOrder, order);
    QFETCH(QString, change);
    QFETCH(QStringList, meanwhile);
    QFETCH(QStringList, ranked);

    storetest::TestFolders folders;
    PromptStore store(PromptStore::Dependencies { .folders = &folders });
    const int count = int(PromptOrder::workerFrom) + 100;
    QList<Prompt> records;
    // Made earlier the higher the number, listed from the highest: both orders begin with Prompt 00000.
    for (int i = count - 1; i >= 0; --i) {
        records.append(Prompt(u"id-%1"_s.arg(i), u"Prompt %1"_s.arg(QString::number(i).rightJustified(5, u'0')), u"text"_s, {},
            stamp(2024, 1, 1, 23 - i / 3600, 59 - i / 60 % 60, 59 - i % 60), std::nullopt, false));
    }
    store.restoreLibrary(records);
    const auto firstTitles = [&store] { return storetest::titlesOf(store.pagePrompts()).mid(0, 2); };
    store.setSortOrder(order);
    QTRY_COMPARE(firstTitles(), (QStringList { u"Prompt 00000"_s, u"Prompt 00001"_s }));

    if (change == u"remove")
        store.removePrompt(u"id-0"_s);
    else if (change == u"add")
        store.addPrompt(Prompt(u"new"_s, u"0 new"_s, u"text"_s, {}, stamp(2025, 1, 1, 0, 0, 0), std::nullopt, false));
    else
        store.restoreLibrary(QList<Prompt>(records.crbegin(), records.crend()));
    // No turn of the event loop yet: the worker's ranking of the change cannot be in.
    QCOMPARE(firstTitles(), meanwhile);
    QTRY_COMPARE(firstTitles(), ranked);
}

QTEST_GUILESS_MAIN(TestPromptOrder)
#include "tst_promptorder.moc"
