// The store's operations on the library and on the view state, its derived values and the page model.
#include "storetesthelpers.h"

#include "store/promptlistmodel.h"
#include "store/searchindex.h"
#include "store/sortedtags.h"

#include <QAbstractItemModel>

#include <functional>

using namespace storetest;

namespace
{
// A library for the filter cases: titles are the names the cases expect.
QList<Prompt> filterLibrary()
{
    // Prompts 1 and 2 carry the same two tags in opposite order, prompt 3 has "Alpha" with a
    // capital, prompt 4 has no tag and prompt 5 a tag with a space. The filter rows depend on
    // these details, and on 1 and 3 being the favourites.
    return {
        makePrompt(QStringLiteral("1"), QStringLiteral("Alpha Writer"), {QStringLiteral("alpha"), QStringLiteral("beta")}, true,
                   QStringLiteral("Write an ESSAY about {topic}.")),
        makePrompt(QStringLiteral("2"), QStringLiteral("Beta Coder"), {QStringLiteral("beta"), QStringLiteral("alpha")}, false,
                   QStringLiteral("Review this code.")),
        makePrompt(QStringLiteral("3"), QStringLiteral("翻译助手"), {QStringLiteral("中文"), QStringLiteral("Alpha")}, true,
                   QStringLiteral("把下面的文字翻译成英文")),
        makePrompt(QStringLiteral("4"), QStringLiteral("Plain"), {}, false, QStringLiteral("nothing special")),
        makePrompt(QStringLiteral("5"), QStringLiteral("Gamma"), {QStringLiteral("gamma ray")}, false, QStringLiteral("essay-like")),
    };
}

// Works without a load() first. A failed QVERIFY here marks the test as failed but returns only
// from this helper, so the caller goes on.
void seed(StoreFixture &fixture, const QList<Prompt> &prompts)
{
    // Through the import, so the list and the file start as one.
    QVERIFY(QCoro::waitFor(fixture.store->importJson(QString::fromUtf8(promptdocument::encode(prompts)))));
}

// Ids and titles are the same, counted from 1 without padding. Every even one is a favourite, so
// 20000 prompts give 10000 favourites, the first of them P2.
QList<Prompt> numbered(int count, const QString &prefix = QStringLiteral("P"))
{
    QList<Prompt> prompts;
    for (int i = 1; i <= count; ++i)
        prompts.append(makePrompt(prefix + QString::number(i), prefix + QString::number(i), {}, i % 2 == 0));
    return prompts;
}
}

class TestPromptStore : public QObject
{
    Q_OBJECT

private slots:
    void startsEmpty();
    void addPromptAppendsLogsAndNotifies();
    void updatePromptReplacesInPlaceAndNotifiesAfterSaving();
    void removePromptRemovesEveryCopyAndAlwaysLogs();
    void duplicatePromptMakesAFreshCopyAtTheEnd();
    void toggleFavoriteTwiceGivesBackTheRecord();
    void operationsWithUnknownIdsChangeNothing();
    void filter_data();
    void filter();
    void typingNarrowsToExactlyTheRuleResults_data();
    void typingNarrowsToExactlyTheRuleResults();
    void aLargeLibraryIsSearchedOnAWorker();
    void aLargeLibraryIsIndexedAfterItIsShown();
    void paging_data();
    void paging();
    void pageTwoCanBecomeEmpty();
    void whichOperationsResetThePage();
    void viewStateSurvivesRemovalAndImport();
    void clearSearchEmptiesBoxAndQuery();
    void allTagsSortedByLowerCasedCodeUnits();
    void pageModelShowsThePage();
    void searchIndexFollowsEveryChange();
};

void TestPromptStore::startsEmpty()
{
    // Neither seed() nor load() is called, so what follows is the state right after creation.
    StoreFixture fixture;
    PromptStore &store = *fixture.store;
    QVERIFY(store.prompts().isEmpty());
    QCOMPARE(store.searchText(), QString());
    QCOMPARE(store.searchQuery(), QString());
    QVERIFY(store.selectedTags().isEmpty());
    QVERIFY(!store.showOnlyFavorites());
    QCOMPARE(store.currentPage(), 1);
    // An empty library still has one page, so the current page is within range from the start.
    QCOMPARE(store.totalPages(), 1);
    QCOMPARE(store.filteredCount(), 0);
    QVERIFY(store.pagePrompts().isEmpty());
    QVERIFY(store.allTags().isEmpty());
    QVERIFY(!store.isLoaded());
    // Creation does no input or output.
    QVERIFY(!QFileInfo::exists(fixture.promptFile()));
    QVERIFY(fixture.logEntries().isEmpty());
}

void TestPromptStore::addPromptAppendsLogsAndNotifies()
{
    StoreFixture fixture;
    // Ten prompts fill one page exactly, so the next one has to open page 2.
    seed(fixture, numbered(10));
    // Waits for saves left from seeding; one that came later would add to the counts below.
    fixture.settle();
    fixture.store->setPage(1);
    fixture.changes->clear();

    const Prompt added = makePrompt(QStringLiteral("new"), QStringLiteral("新的 prompt"));
    fixture.store->addPrompt(added);
    QCOMPARE(fixture.changes->size(), 1); // at once, before the save
    QVERIFY(fixture.store->prompts().last() == added);
    QCOMPARE(fixture.store->currentPage(), 1);
    // The eleventh prompt is on page 2, though the page was reset to 1.
    QVERIFY(!titlesOf(fixture.store->pagePrompts()).contains(added.title()));
    QCOMPARE(fixture.logEntries().last(), QStringLiteral("INFO: Adding new prompt: 新的 prompt"));

    // The save follows by itself and notifies once more.
    QVERIFY(fixture.saves->wait(2000));
    // One notification for the change of the list, one for the save.
    QCOMPARE(fixture.changes->size(), 2);
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
}

void TestPromptStore::updatePromptReplacesInPlaceAndNotifiesAfterSaving()
{
    StoreFixture fixture;
    seed(fixture, numbered(3));
    fixture.store->setPage(1);
    fixture.settle();
    fixture.changes->clear();
    // Counted before the edit, because an update, unlike adding, removing or toggling, writes
    // nothing to the log.
    const qsizetype entries = fixture.logEntries().size();

    // copyWith() changes only the fields named, so the id stays P2 and the store finds the prompt
    // to replace.
    const Prompt edited = fixture.store->prompts()[1].copyWith({.title = QStringLiteral("Edited"), .updatedAt = fixture.now});
    fixture.store->updatePrompt(edited);
    QCOMPARE(fixture.changes->size(), 0); // the save notifies, when it has written
    QVERIFY(fixture.store->prompts()[1] == edited);
    // The edited prompt keeps its place in the middle, unlike a removal followed by an add, which
    // would put it last.
    QCOMPARE(titlesOf(fixture.store->prompts()), (QStringList{QStringLiteral("P1"), QStringLiteral("Edited"), QStringLiteral("P3")}));
    QVERIFY(fixture.saves->wait(2000));
    QCOMPARE(fixture.changes->size(), 1);
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
    QCOMPARE(fixture.logEntries().size(), entries); // no log line
}

void TestPromptStore::removePromptRemovesEveryCopyAndAlwaysLogs()
{
    StoreFixture fixture;
    QList<Prompt> prompts = numbered(3);
    // A second prompt with the id P2. Seeding keeps both, so the store must cope with ids that are
    // not unique.
    prompts.append(makePrompt(QStringLiteral("P2"), QStringLiteral("second copy of P2")));
    seed(fixture, prompts);
    fixture.store->setPage(1);
    fixture.changes->clear();

    fixture.store->removePrompt(QStringLiteral("P2"));
    QCOMPARE(titlesOf(fixture.store->prompts()), (QStringList{QStringLiteral("P1"), QStringLiteral("P3")}));
    QCOMPARE(fixture.changes->size(), 1);
    QCOMPARE(fixture.logEntries().last(), QStringLiteral("INFO: Removing prompt with id: P2"));

    // An id that is not in the list still logs, resets the page, notifies and saves.
    fixture.store->removePrompt(QStringLiteral("nope"));
    QCOMPARE(fixture.store->prompts().size(), 2);
    QCOMPARE(fixture.changes->size(), 2);
    QCOMPARE(fixture.logEntries().last(), QStringLiteral("INFO: Removing prompt with id: nope"));
    // The two removals above have not been saved yet, as nothing has run the event loop since.
    // After settling there is one save for each, also for the removal that found nothing.
    fixture.saves->clear();
    fixture.settle();
    QCOMPARE(fixture.saves->size(), 2);
}

void TestPromptStore::duplicatePromptMakesAFreshCopyAtTheEnd()
{
    StoreFixture fixture;
    // Every field is given a value that stands out, with an edit date and the favourite mark set,
    // so that what is copied and what is made anew can be told apart.
    const Prompt original(QStringLiteral("orig"), QStringLiteral("Original"), QStringLiteral("Body"), {QStringLiteral("t1"), QStringLiteral("t2")},
                          stamp(2023, 1, 1, 0, 0, 0), stamp(2023, 2, 2, 0, 0, 0), true);
    seed(fixture, {original, makePrompt(QStringLiteral("other"), QStringLiteral("Other"))});

    fixture.store->duplicatePrompt(original);
    const Prompt copy = fixture.store->prompts().last();
    QCOMPARE(fixture.store->prompts().size(), 3);
    // Title, content, tags and favourite mark are taken over. The id is new, the creation date is
    // the present time of the fixture, and the edit date is left out because the copy has not been
    // edited.
    QVERIFY(copy.id() != original.id());
    QCOMPARE(copy.title(), original.title());
    QCOMPARE(copy.content(), original.content());
    QCOMPARE(copy.tags(), original.tags());
    QCOMPARE(copy.favorite(), original.favorite());
    QCOMPARE(copy.createdAt(), fixture.now);
    QVERIFY(!copy.updatedAt());
    // The same log line as for an added prompt: to the log, a duplicate is an add.
    QCOMPARE(fixture.logEntries().last(), QStringLiteral("INFO: Adding new prompt: Original"));
}

void TestPromptStore::toggleFavoriteTwiceGivesBackTheRecord()
{
    StoreFixture fixture;
    const Prompt original(QStringLiteral("f"), QStringLiteral("Fav"), QStringLiteral("x"), {}, stamp(2023, 1, 1, 0, 0, 0),
                          stamp(2023, 2, 2, 0, 0, 0), false);
    // The id "f" is there twice, at places 1 and 2, to show that a toggle stops at the first match
    // while a removal takes every match.
    seed(fixture, {makePrompt(QStringLiteral("a"), QStringLiteral("A")), original, makePrompt(QStringLiteral("f"), QStringLiteral("same id"))});
    fixture.store->setPage(2); // stays where it is
    fixture.store->setPage(1);
    fixture.changes->clear();

    fixture.store->toggleFavorite(QStringLiteral("f"));
    QVERIFY(fixture.store->prompts()[1].favorite());
    QVERIFY(!fixture.store->prompts()[2].favorite()); // only the first with the id
    // Marking a favourite does not count as an edit, so the edit date stays.
    QCOMPARE(fixture.store->prompts()[1].updatedAt(), original.updatedAt());
    QCOMPARE(fixture.changes->size(), 1);
    QCOMPARE(fixture.logEntries().last(), QStringLiteral("INFO: Toggling favorite for prompt id: f"));

    fixture.store->toggleFavorite(QStringLiteral("f"));
    // The whole record is compared, so a toggle that changed any other field on the way would be
    // noticed.
    QVERIFY(fixture.store->prompts()[1] == original);
    fixture.saves->clear();
    fixture.settle();
    QCOMPARE(fixture.saves->size(), 2);
}

void TestPromptStore::operationsWithUnknownIdsChangeNothing()
{
    StoreFixture fixture;
    seed(fixture, numbered(2));
    fixture.settle();
    fixture.changes->clear();
    fixture.saves->clear();
    // The bytes of the file are kept for the end, to show that nothing wrote it again with other
    // content.
    const QByteArray file = readBytes(fixture.promptFile());

    fixture.store->updatePrompt(makePrompt(QStringLiteral("ghost"), QStringLiteral("Ghost")));
    fixture.store->toggleFavorite(QStringLiteral("ghost"));
    QCOMPARE(fixture.logEntries().last(), QStringLiteral("INFO: Toggling favorite for prompt id: ghost"));
    fixture.settle();
    // No notification and no save, unlike removePrompt(), which does both for an unknown id. The
    // toggle still logs, the update does not.
    QCOMPARE(fixture.changes->size(), 0);
    QCOMPARE(fixture.saves->size(), 0);
    QCOMPARE(titlesOf(fixture.store->prompts()), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    QCOMPARE(readBytes(fixture.promptFile()), file);
}

void TestPromptStore::filter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<bool>("favorites");
    QTest::addColumn<QStringList>("expected");

    const QStringList all{QStringLiteral("Alpha Writer"), QStringLiteral("Beta Coder"), QStringLiteral("翻译助手"), QStringLiteral("Plain"),
                          QStringLiteral("Gamma")};
    QTest::newRow("nothing set") << QString() << QStringList() << false << all;
    QTest::newRow("only spaces") << QStringLiteral("   ") << QStringList() << false << all;
    // The spaces around the query are dropped. What is left matches "ESSAY" in the content of
    // prompt 1 and "essay-like" in that of prompt 5.
    QTest::newRow("case-insensitive, trimmed") << QStringLiteral("  essay ") << QStringList() << false
                                               << QStringList{QStringLiteral("Alpha Writer"), QStringLiteral("Gamma")};
    QTest::newRow("upper-case query") << QStringLiteral("REVIEW") << QStringList() << false << QStringList{QStringLiteral("Beta Coder")};
    QTest::newRow("Chinese") << QStringLiteral("翻译") << QStringList() << false << QStringList{QStringLiteral("翻译助手")};
    // The search text of a prompt ends with its tags joined by a bare comma. Prompt 1 gives
    // "alpha,beta" and prompt 2 "beta,alpha", so the order in the query decides which one is
    // found.
    QTest::newRow("tags joined by comma, in order") << QStringLiteral("alpha,beta") << QStringList() << false
                                                    << QStringList{QStringLiteral("Alpha Writer")};
    QTest::newRow("tags joined, other order") << QStringLiteral("beta,alpha") << QStringList() << false
                                              << QStringList{QStringLiteral("Beta Coder")};
    QTest::newRow("comma and space is not the join") << QStringLiteral("alpha, beta") << QStringList() << false << QStringList();
    // Title, content and tags are joined by line feeds into one text, so a query holding a line
    // feed can match across two parts: "plain" ends the title and "nothing" begins the content.
    QTest::newRow("across title and content") << QStringLiteral("plain\nnothing") << QStringList() << false << QStringList{QStringLiteral("Plain")};
    QTest::newRow("across content and tags") << QStringLiteral("{topic}.\nalpha") << QStringList() << false
                                             << QStringList{QStringLiteral("Alpha Writer")};
    // The lower-cased text of prompt 1 begins "alpha writer\nwrite an essay", and the query lies
    // across the line feed.
    QTest::newRow("the break itself") << QStringLiteral("ter\nwri") << QStringList() << false << QStringList{QStringLiteral("Alpha Writer")};
    QTest::newRow("one tag") << QString() << QStringList{QStringLiteral("alpha")} << false
                             << QStringList{QStringLiteral("Alpha Writer"), QStringLiteral("Beta Coder")};
    // The tag filter minds case, while the search does not: "Alpha" selects prompt 3 alone, though
    // prompts 1 and 2 have "alpha".
    QTest::newRow("tags compare exactly") << QString() << QStringList{QStringLiteral("Alpha")} << false << QStringList{QStringLiteral("翻译助手")};
    QTest::newRow("every selected tag needed") << QString() << QStringList{QStringLiteral("alpha"), QStringLiteral("beta")} << false
                                               << QStringList{QStringLiteral("Alpha Writer"), QStringLiteral("Beta Coder")};
    // Prompts 1 and 2 have the first tag and prompt 3 has the second, but none has both, and a
    // prompt needs every selected tag.
    QTest::newRow("a tag nobody has") << QString() << QStringList{QStringLiteral("alpha"), QStringLiteral("中文")} << false << QStringList();
    QTest::newRow("favourites") << QString() << QStringList() << true << QStringList{QStringLiteral("Alpha Writer"), QStringLiteral("翻译助手")};
    // Prompt 1 is the only one that passes all three: "write" is in its text, it has the tag beta
    // and it is a favourite.
    QTest::newRow("all three") << QStringLiteral("WRITE") << QStringList{QStringLiteral("beta")} << true << QStringList{QStringLiteral("Alpha Writer")};
    QTest::newRow("space inside a tag") << QStringLiteral("a r") << QStringList() << false << QStringList{QStringLiteral("Gamma")};
}

void TestPromptStore::filter()
{
    QFETCH(QString, query);
    QFETCH(QStringList, tags);
    QFETCH(bool, favorites);
    QFETCH(QStringList, expected);

    StoreFixture fixture;
    seed(fixture, filterLibrary());
    PromptStore &store = *fixture.store;
    store.setSearchQuery(query);
    // No tag is selected in a new store, so each toggle selects one.
    for (const QString &tag : tags)
        store.toggleTag(tag);
    if (favorites)
        store.toggleShowOnlyFavorites();
    QCOMPARE(titlesOf(store.filteredPrompts()), expected);
    QCOMPARE(store.filteredCount(), expected.size());
    // With at most five results everything fits on page 1, so the page must equal the full
    // filtered list.
    QCOMPARE(titlesOf(store.pagePrompts()), expected);
}

void TestPromptStore::typingNarrowsToExactlyTheRuleResults_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("searched in one go") << 300;
    // Enough prompts that the search is cut into pieces searched side by side.
    QTest::newRow("searched in pieces") << 20000;
}

void TestPromptStore::typingNarrowsToExactlyTheRuleResults()
{
    QFETCH(int, count);
    // Typing, deleting back to a remembered answer, and typing a query that holds a remembered one at its start or
    // further in, must give what the rule gives from scratch.
    StoreFixture fixture;
    QList<Prompt> prompts;
    const QStringList words{QStringLiteral("Alpha"), QStringLiteral("alps"), QStringLiteral("ALPINE"), QStringLiteral("翻译"),
                            QStringLiteral("al\npha"), QStringLiteral("beta")};
    for (int i = 0; i < count; ++i) {
        // The six words go round at different speeds: the title changes with each prompt, the
        // first word of the content with every second, the tag with every third and the last word
        // with every fifth. This mixes the matches over titles, contents and tags.
        const QString word = words[i % words.size()];
        // Contents of every length up to a few dozen characters, the words at their start, middle and end.
        const QString filler = QStringLiteral("xyz 中文 ").repeated(i % 9).left(i % 41);
        // The filler is a piece of seven characters repeated up to eight times and cut to at most
        // 40. For i = 50 that is five pieces cut to nine characters, "xyz 中文 xy". For i divisible
        // by 9 it is empty, and the two words touch.
        prompts.append(makePrompt(QString::number(i), word + QString::number(i % 7), {words[(i / 3) % words.size()]}, i % 5 == 0,
                                  words[(i / 2) % words.size()] + filler + words[(i / 5) % words.size()]));
    }
    seed(fixture, prompts);
    PromptStore &store = *fixture.store;

    // The order matters, as each query starts from what the earlier ones left. "alpp" matches
    // nothing, and "ALPH" after it must not inherit that empty result; "alps1" is followed by
    // "alps" again, as when a letter is deleted; the empty query must bring back everything.
    const QStringList typed{QStringLiteral("a"), QStringLiteral("al"), QStringLiteral("alp"), QStringLiteral("alpp"), QStringLiteral("ALPH"), QStringLiteral("alpha"),
                            QStringLiteral("alphaxyz"), QStringLiteral("z 中文 x"), QStringLiteral("中文 xyz 中"), QStringLiteral("xyz 中文 xyz"),
                            QStringLiteral("alph"), QStringLiteral("lp"), QStringLiteral("alps"), QStringLiteral("alps1"), QStringLiteral("alps"),
                            QStringLiteral("alp"), QStringLiteral("lpha"), QString(), QStringLiteral("l\np"), QStringLiteral("al\npha"),
                            QStringLiteral("翻"), QStringLiteral("翻译"), QStringLiteral(" 译 "), QStringLiteral("翻"),
                            // Letter by letter past what is seen to follow the first place.
                            QStringLiteral("x"), QStringLiteral("xy"), QStringLiteral("xyZ"), QStringLiteral("xyz 中"), QStringLiteral("xyz 中文"),
                            QStringLiteral("xyz 中文 x"), QStringLiteral("xyz 中文 xy"), QStringLiteral("xyz 中文 xyz"),
                            QStringLiteral("xyz 中文 xyz 中文"), QStringLiteral("xyz 中文 xyz 中文 xyzb")};
    // The second round types the same queries again with favourites only and one more prompt in
    // the library, so answers remembered from the first round must not be used as they were.
    for (int round = 0; round < 2; ++round) {
        // The rule written out plainly, on the fields themselves.
        QStringList texts;
        // Built anew in each round, because the library has grown by then. The places in texts
        // match the places in store.prompts().
        for (const Prompt &prompt : store.prompts())
            texts.append((prompt.title() + u'\n' + prompt.content() + u'\n' + prompt.tags().join(u',')).toLower());
        for (const QString &query : typed) {
            store.setSearchQuery(query);
            QTRY_VERIFY(!store.isSearching()); // a large library is searched on a worker
            // Trimmed and lower-cased as the store does it. The empty query gives an empty needle,
            // which every text contains.
            const QString lowered = query.trimmed().toLower();
            QStringList expected;
            for (qsizetype i = 0; i < store.prompts().size(); ++i) {
                const Prompt &prompt = store.prompts()[i];
                if ((!store.showOnlyFavorites() || prompt.favorite()) && texts[i].contains(lowered))
                    expected.append(prompt.id());
            }
            QStringList ids;
            for (const Prompt &prompt : store.filteredPrompts())
                ids.append(prompt.id());
            // The ids are compared in order: results must keep the order of the library, also when
            // the pieces were searched side by side.
            QCOMPARE(ids, expected);
        }
        store.toggleShowOnlyFavorites(); // the second round with favourites only
        // Added after the toggle and marked as a favourite, so "a", the first query of the next
        // round, already has to find it.
        store.addPrompt(makePrompt(QStringLiteral("late"), QStringLiteral("ALPHA late"), {}, true));
    }
}

void TestPromptStore::paging_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("totalPages");
    QTest::addColumn<QStringList>("shown");

    // Page 3 of nothing becomes page 1, and there is one page, not zero.
    QTest::newRow("empty library") << 0 << 3 << 1 << 1 << QStringList();
    // 25 prompts make pages of 10, 10 and 5. A request below the range gives the first page.
    QTest::newRow("page 0 gives 1") << 25 << 0 << 1 << 3 << QStringList{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"),
                                                                        QStringLiteral("P4"), QStringLiteral("P5"), QStringLiteral("P6"),
                                                                        QStringLiteral("P7"), QStringLiteral("P8"), QStringLiteral("P9"),
                                                                        QStringLiteral("P10")};
    // A request past the end gives the last page, which holds the five left over: P21 to P25.
    QTest::newRow("99 gives the last") << 25 << 99 << 3 << 3
                                       << QStringList{QStringLiteral("P21"), QStringLiteral("P22"), QStringLiteral("P23"),
                                                      QStringLiteral("P24"), QStringLiteral("P25")};
    // Ten prompts fill one page and must not open an empty second one, so the request for page 2
    // gives page 1.
    QTest::newRow("exactly ten") << 10 << 2 << 1 << 1 << QStringList{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"),
                                                                    QStringLiteral("P4"), QStringLiteral("P5"), QStringLiteral("P6"),
                                                                    QStringLiteral("P7"), QStringLiteral("P8"), QStringLiteral("P9"),
                                                                    QStringLiteral("P10")};
    QTest::newRow("eleven, page 2") << 11 << 2 << 2 << 2 << QStringList{QStringLiteral("P11")};
    QTest::newRow("negative") << 11 << -4 << 1 << 2 << QStringList{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"),
                                                                  QStringLiteral("P4"), QStringLiteral("P5"), QStringLiteral("P6"),
                                                                  QStringLiteral("P7"), QStringLiteral("P8"), QStringLiteral("P9"),
                                                                  QStringLiteral("P10")};
}

void TestPromptStore::paging()
{
    QFETCH(int, count);
    QFETCH(int, requested);
    QFETCH(int, page);
    QFETCH(int, totalPages);
    QFETCH(QStringList, shown);

    StoreFixture fixture;
    seed(fixture, numbered(count));
    fixture.changes->clear();
    fixture.store->setPage(requested);
    // setPage() notifies also when the page stays the same, as in the row that asks for page 0
    // while page 1 is shown.
    QCOMPARE(fixture.changes->size(), 1);
    QCOMPARE(fixture.store->currentPage(), page);
    QCOMPARE(fixture.store->totalPages(), totalPages);
    QCOMPARE(titlesOf(fixture.store->pagePrompts()), shown);

    // Next and previous go one step and stop at the ends, notifying each time.
    fixture.store->setPage(1);
    fixture.store->previousPage();
    QCOMPARE(fixture.store->currentPage(), 1);
    // Two steps more than there are pages, so the last steps run against the end and must leave
    // the page there.
    for (int i = 0; i < totalPages + 2; ++i)
        fixture.store->nextPage();
    QCOMPARE(fixture.store->currentPage(), totalPages);
    // One for the requested page, two for setPage(1) and previousPage(), and one for each step
    // forward. With three pages that is 1 + 2 + 5 = 8.
    QCOMPARE(fixture.changes->size(), 1 + 2 + totalPages + 2);
}

void TestPromptStore::pageTwoCanBecomeEmpty()
{
    StoreFixture fixture;
    // numbered() marks only the even prompts, so the loop makes all eleven favourites. Ten of them
    // fill page 1 and F11 is alone on page 2.
    QList<Prompt> prompts = numbered(11, QStringLiteral("F"));
    for (qsizetype i = 0; i < prompts.size(); ++i)
        prompts[i] = prompts[i].copyWith({.favorite = true});
    seed(fixture, prompts);
    PromptStore &store = *fixture.store;
    store.toggleShowOnlyFavorites();
    store.setPage(2);
    QCOMPARE(titlesOf(store.pagePrompts()), QStringList{QStringLiteral("F11")});

    // F11 drops out of the favourites filter, which leaves ten prompts and one page. Toggling does
    // not move the user, so the current page is now past the last one and empty.
    store.toggleFavorite(QStringLiteral("F11"));
    QCOMPARE(store.currentPage(), 2);
    QCOMPARE(store.totalPages(), 1);
    QVERIFY(store.pagePrompts().isEmpty());
    // One step back from page 2 reaches page 1, although page 2 no longer exists.
    store.previousPage();
    QCOMPARE(store.currentPage(), 1);
    QCOMPARE(store.pagePrompts().size(), 10);
}

void TestPromptStore::whichOperationsResetThePage()
{
    StoreFixture fixture;
    seed(fixture, numbered(30));
    PromptStore &store = *fixture.store;
    // Page 3 exists only while at least 21 prompts pass the filter. A failed check in here returns
    // from the lambda alone, but the test still counts as failed.
    const auto onPage3 = [&] {
        store.setPage(3);
        QCOMPARE(store.currentPage(), 3);
    };

    onPage3();
    store.toggleFavorite(QStringLiteral("P1"));
    QCOMPARE(store.currentPage(), 3);
    store.toggleFavorite(QStringLiteral("P1"));
    // Editing a prompt keeps the page, like toggling a favourite: the user stays at the card just
    // changed.
    store.updatePrompt(store.prompts().first().copyWith({.title = QStringLiteral("edited")}));
    QCOMPARE(store.currentPage(), 3);

    // The entries run in this order on one store. removePrompt takes away the "x" that addPrompt
    // put in just before, and the library stays large enough for page 3 throughout.
    const QList<std::pair<const char *, std::function<void()>>> resetting{
        {"setSearchQuery", [&] { store.setSearchQuery(QString()); }},
        {"clearSearch", [&] { store.clearSearch(); }},
        {"toggleTag", [&] { store.toggleTag(QStringLiteral("none")); }},
        {"clearTagFilter", [&] { store.clearTagFilter(); }},
        {"toggleShowOnlyFavorites", [&] { store.toggleShowOnlyFavorites(); }},
        {"addPrompt", [&] { store.addPrompt(makePrompt(QStringLiteral("x"), QStringLiteral("x"))); }},
        {"removePrompt", [&] { store.removePrompt(QStringLiteral("x")); }},
        {"duplicatePrompt", [&] { store.duplicatePrompt(store.prompts().first()); }},
    };
    for (const auto &[name, operation] : resetting) {
        // toggleTag leaves a tag selected that no prompt has, which gives no results. The
        // favourites alone would be 15 prompts on two pages, so page 3 can be reached again only
        // because this call lifts that filter as well.
        store.clearTagFilter(); // back to every prompt
        onPage3();
        operation();
        QVERIFY2(store.currentPage() == 1, name);
    }
}

void TestPromptStore::viewStateSurvivesRemovalAndImport()
{
    StoreFixture fixture;
    seed(fixture, filterLibrary());
    PromptStore &store = *fixture.store;
    // The text in the box and the query that filters are set separately, so both have to be
    // checked for surviving.
    store.setSearchText(QStringLiteral("Alpha"));
    store.setSearchQuery(QStringLiteral("Alpha"));
    store.toggleTag(QStringLiteral("gamma ray"));
    store.toggleShowOnlyFavorites();

    store.removePrompt(QStringLiteral("5")); // the only prompt with the selected tag
    // After importing an empty array the library has no prompts and no tags, yet the selected tag
    // must stay selected.
    QVERIFY(QCoro::waitFor(store.importJson(QStringLiteral("[]"))));
    QCOMPARE(store.searchText(), QStringLiteral("Alpha"));
    QCOMPARE(store.searchQuery(), QStringLiteral("Alpha"));
    QCOMPARE(store.selectedTags(), QStringList{QStringLiteral("gamma ray")});
    QVERIFY(store.showOnlyFavorites());
}

void TestPromptStore::clearSearchEmptiesBoxAndQuery()
{
    StoreFixture fixture;
    seed(fixture, filterLibrary());
    PromptStore &store = *fixture.store;
    // The text of the box has a signal of its own, apart from the notifications that
    // fixture.changes counts.
    QSignalSpy textChanges(&store, &PromptStore::searchTextChanged);
    store.setSearchText(QStringLiteral("review"));
    store.setSearchQuery(QStringLiteral("review"));
    // One change so far: setting the query does not touch the box.
    QCOMPARE(textChanges.size(), 1);
    QCOMPARE(store.filteredCount(), 1);
    fixture.changes->clear();

    store.clearSearch();
    QCOMPARE(store.searchText(), QString());
    QCOMPARE(store.searchQuery(), QString());
    QCOMPARE(textChanges.size(), 2);
    // Box and query are emptied in one call, with one notification to the views and not one for
    // each part.
    QCOMPARE(fixture.changes->size(), 1);
    QCOMPARE(store.filteredCount(), 5);
}

void TestPromptStore::allTagsSortedByLowerCasedCodeUnits()
{
    StoreFixture fixture;
    // "Alpha", "alpha" and "ALPHA" are equal once lower-cased, and they come from prompts 1, 2 and
    // 3 in turn. The expected order keeps them as they first appear.
    seed(fixture, {
                      makePrompt(QStringLiteral("1"), QStringLiteral("a"), {QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("中文")}, true),
                      makePrompt(QStringLiteral("2"), QStringLiteral("b"), {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("Zeta")}),
                      makePrompt(QStringLiteral("3"), QStringLiteral("c"), {QStringLiteral("ALPHA"), QStringLiteral("一"), QStringLiteral("_x"),
                                                                            QStringLiteral("[y")}),
                  });
    // Upper-case letters sort as their lower case; "_" (0x5F) after "[" (0x5B) and before letters; Chinese by code point.
    const QStringList expected{QStringLiteral("[y"), QStringLiteral("_x"), QStringLiteral("Alpha"), QStringLiteral("alpha"),
                               QStringLiteral("ALPHA"), QStringLiteral("beta"), QStringLiteral("Zeta"), QStringLiteral("一"),
                               QStringLiteral("中文")};
    QCOMPARE(fixture.store->allTags(), expected);
    // Every prompt counts, not only the filtered ones.
    fixture.store->toggleShowOnlyFavorites();
    QCOMPARE(fixture.store->allTags(), expected);
    // Prompt 3 was the only one with "ALPHA", "一", "_x" and "[y", so these four leave the list.
    fixture.store->removePrompt(QStringLiteral("3"));
    QCOMPARE(fixture.store->allTags(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("beta"),
                                                    QStringLiteral("Zeta"), QStringLiteral("中文")}));
    // New prompts bring their new tags in order, after the variants already there.
    fixture.store->addPrompt(makePrompt(QStringLiteral("4"), QStringLiteral("d"),
                                        {QStringLiteral("BETA"), QStringLiteral("aa"), QStringLiteral("beta"), QStringLiteral("aa"),
                                         QStringLiteral("zeta"), QStringLiteral("Ω")}));
    // Brings no tag that is not there yet, so the list must stay as the add above left it.
    fixture.store->duplicatePrompt(fixture.store->prompts().first());
    // "beta" and "Zeta" were there first, so "BETA" and "zeta" go after them. "Ω" is placed by its
    // lower case, after the Latin letters and before the Chinese ones.
    const QStringList grown{QStringLiteral("aa"), QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("beta"),
                            QStringLiteral("BETA"), QStringLiteral("Zeta"), QStringLiteral("zeta"), QStringLiteral("Ω"), QStringLiteral("中文")};
    QCOMPARE(fixture.store->allTags(), grown);
    // Sorting all tags from scratch must give the same list as the store reached change by change.
    QCOMPARE(sortedTags(fixture.store->prompts()), grown);
}

void TestPromptStore::pageModelShowsThePage()
{
    StoreFixture fixture;
    // Twelve prompts give a full page of ten and a second page of two, so a page change has rows
    // to remove and rows to add.
    QList<Prompt> prompts = numbered(12);
    prompts[0] = Prompt(QStringLiteral("P1"), QStringLiteral("First"), QStringLiteral("Body"), {QStringLiteral("x")},
                        stamp(2024, 3, 5, 9, 7, 0), stamp(2024, 3, 6, 10, 8, 0, 5), false);
    seed(fixture, prompts);
    QAbstractItemModel *model = fixture.store->pageModel();
    const QHash<int, QByteArray> roles = model->roleNames();
    // Looks up a role by its name and gives -1 for a name the model does not have, so a renamed
    // role makes the checks below fail.
    const auto role = [&](const QByteArray &name) { return roles.key(name, -1); };
    QCOMPARE(model->rowCount(), 10);
    // Row 0 is there on both pages and never removed, so this index can be used again after the
    // page changes.
    const QModelIndex first = model->index(0, 0);
    QCOMPARE(model->data(first, role("id")).toString(), QStringLiteral("P1"));
    QCOMPARE(model->data(first, role("promptId")).toString(), QStringLiteral("P1"));
    QCOMPARE(model->data(first, role("title")).toString(), QStringLiteral("First"));
    QCOMPARE(model->data(first, role("content")).toString(), QStringLiteral("Body"));
    QCOMPARE(model->data(first, role("tags")).toStringList(), QStringList{QStringLiteral("x")});
    QCOMPARE(model->data(first, role("createdAt")).toString(), QStringLiteral("2024-03-05T09:07:00.000"));
    // The five microseconds show as ".000005", while a stamp with none is written with three
    // digits, as in createdAt above.
    QCOMPARE(model->data(first, role("updatedAt")).toString(), QStringLiteral("2024-03-06T10:08:00.000005"));
    // The card shows the date of the last edit, March 6, not the creation date of March 5.
    QCOMPARE(model->data(first, role("dateText")).toString(), QStringLiteral("2024-03-06 10:08"));
    QCOMPARE(model->data(first, role("favorite")).toBool(), false);
    // P3 has never been edited, so the role gives an empty text.
    QCOMPARE(model->data(model->index(2, 0), role("updatedAt")).toString(), QString());

    // A favourite toggled on the page updates its row; the rows themselves stay.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy rowChanges(model, &QAbstractItemModel::dataChanged);
    fixture.store->toggleFavorite(QStringLiteral("P1"));
    QCOMPARE(resets.size(), 0);
    QCOMPARE(rowChanges.size(), 1);
    // The first argument of dataChanged is the top left index; its row tells that the first card
    // was the one updated.
    QCOMPARE(qvariant_cast<QModelIndex>(rowChanges.first().at(0)).row(), 0);
    QCOMPARE(model->data(first, role("favorite")).toBool(), true);

    // Another page is another set of prompts: it takes over the rows there are, and the rest are removed, so
    // cards are bound anew rather than built again; the page tells that its prompts were replaced.
    QSignalSpy replaced(model, SIGNAL(replaced()));
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    fixture.store->nextPage();
    QCOMPARE(resets.size(), 0);
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(removed.size(), 1);
    // rowsRemoved gives the parent, the first and the last row, both included: rows 2 to 9 are the
    // eight that page 2 does not need. Rows 0 and 1 stay and take the new prompts.
    QCOMPARE(removed.first().at(1).toInt(), 2);
    QCOMPARE(removed.first().at(2).toInt(), 9);
    QCOMPARE(model->data(model->index(0, 0), role("title")).toString(), QStringLiteral("P11"));
    QCOMPARE(model->data(model->index(1, 0), role("title")).toString(), QStringLiteral("P12"));
    // Back: the two rows are bound to the first page's prompts, and eight are added.
    fixture.store->previousPage();
    QCOMPARE(replaced.size(), 2);
    QCOMPARE(inserted.size(), 1);
    // The same eight rows come back, again in a single insertion after the two kept rows.
    QCOMPARE(inserted.first().at(1).toInt(), 2);
    QCOMPARE(inserted.first().at(2).toInt(), 9);
    QCOMPARE(model->data(first, role("title")).toString(), QStringLiteral("First"));
    QCOMPARE(model->data(model->index(9, 0), role("id")).toString(), QStringLiteral("P10"));
}

void TestPromptStore::aLargeLibraryIsSearchedOnAWorker()
{
    // A large library is searched on a worker: typing never waits for a search, the page keeps the last results
    // until the newest query's come in, the queries typed meanwhile are skipped, and a change to the library while
    // a search runs waits for it and is searched again.
    StoreFixture fixture;
    seed(fixture, numbered(20000));
    PromptStore &store = *fixture.store;
    const auto ids = [&store] {
        QStringList found;
        for (const Prompt &prompt : store.filteredPrompts())
            found.append(prompt.id());
        return found;
    };
    // Goes to page 2, so that the page can be seen to stay while the search runs and to return to
    // 1 with its results.
    store.nextPage();
    // The signal is named as text because pageModel() is used here as a plain QAbstractItemModel,
    // which does not declare replaced().
    QSignalSpy pages(store.pageModel(), SIGNAL(replaced()));
    // The four queries are set without returning to the event loop, as in fast typing, so no
    // result can come in between them.
    for (const QString &typed : {u"p1"_qs, u"p12"_qs, u"p123"_qs, u"p1234"_qs})
        store.setSearchQuery(typed);
    QVERIFY(store.isSearching());
    // The old result still stands: all 20000 prompts, on the page the user was on.
    QCOMPARE(store.filteredCount(), 20000);
    QCOMPARE(store.currentPage(), 2);
    QTRY_VERIFY(!store.isSearching());
    // "p1234" fits P1234 and the ten ids P12340 to P12349. P11234 is not among them, as the "p"
    // must come right before "1234".
    const QStringList expected{u"P1234"_qs, u"P12340"_qs, u"P12341"_qs, u"P12342"_qs, u"P12343"_qs, u"P12344"_qs,
                               u"P12345"_qs, u"P12346"_qs, u"P12347"_qs, u"P12348"_qs, u"P12349"_qs};
    QCOMPARE(ids(), expected);
    QCOMPARE(store.currentPage(), 1);
    // Eleven results, of which the first page shows ten.
    QCOMPARE(store.pageModel()->rowCount(), 10);
    QCOMPARE(pages.size(), 1); // only the newest query's results were shown

    // An edit while a search runs: the index is changed once the search is done, and the search is made again.
    store.setSearchQuery(u"p19999"_qs);
    QVERIFY(store.isSearching());
    // The new title matches the query that is being searched. P7 can be among the results only if
    // the search is made again after the edit.
    store.updatePrompt(makePrompt(u"P7"_qs, u"now p19999 too"_qs));
    QTRY_VERIFY(!store.isSearching());
    // Results follow the order of the library, so the edited P7 comes before P19999.
    QCOMPARE(ids(), (QStringList{u"P7"_qs, u"P19999"_qs}));
}

void TestPromptStore::aLargeLibraryIsIndexedAfterItIsShown()
{
    // A large library's records are shown as soon as they are read, and its index is made a moment later:
    // whatever asks the index sooner (a search, the favourites, an edit) has it made at once and answers as
    // with it.
    const QByteArray file = promptdocument::encode(numbered(20000));
    // Takes the store as an argument, unlike the lambda in the test above, because every case
    // below has a store of its own.
    const auto ids = [](const PromptStore &store) {
        QStringList found;
        for (const Prompt &prompt : store.filteredPrompts())
            found.append(prompt.id());
        return found;
    };
    // The first case and the last two act straight after loading; the second waits first, so that
    // both ways to the index give the same answers.
    const std::vector<std::pair<const char *, std::function<void(PromptStore &)>>> cases{
        {"a search", [&](PromptStore &store) {
             store.setSearchQuery(u"p19999"_qs);
             QTRY_VERIFY(!store.isSearching());
             QCOMPARE(ids(store), QStringList{u"P19999"_qs});
         }},
        {"a search once the index is made", [&](PromptStore &store) {
             // Long enough for the index to be made before the search, so this case takes the
             // other way.
             QTest::qWait(1000);
             store.setSearchQuery(u"p19999"_qs);
             QTRY_VERIFY(!store.isSearching());
             QCOMPARE(ids(store), QStringList{u"P19999"_qs});
         }},
        {"favourites only", [&](PromptStore &store) {
             store.toggleShowOnlyFavorites();
             QCOMPARE(store.filteredCount(), 10000);
             QCOMPARE(ids(store).first(), u"P2"_qs);
         }},
        {"an edit, then a search", [&](PromptStore &store) {
             // These edits come before any search, so the index must hold the library as edited
             // and not as it was read.
             store.updatePrompt(makePrompt(u"P7"_qs, u"now p19999 too"_qs));
             store.addPrompt(makePrompt(u"new"_qs, u"p19999 again"_qs));
             store.setSearchQuery(u"p19999"_qs);
             QTRY_VERIFY(!store.isSearching());
             // P7 keeps its place, and the added prompt comes last.
             QCOMPARE(ids(store), (QStringList{u"P7"_qs, u"P19999"_qs, u"new"_qs}));
         }},
    };
    // A new fixture for every case, because each changes the store and needs one whose index has
    // not been asked for. The file must be written before load() reads it.
    for (const auto &[name, act] : cases) {
        StoreFixture fixture;
        QVERIFY(writeBytes(fixture.promptFile(), file));
        fixture.load();
        PromptStore &store = *fixture.store;
        // The first page is there at once, without the index.
        QCOMPARE(store.filteredCount(), 20000);
        QCOMPARE(store.pageModel()->rowCount(), 10);
        act(store);
        // A failed check inside a case returns only from its lambda. Asking here stops the loop
        // and names the case.
        if (QTest::currentTestFailed())
            QFAIL(name);
    }
}

void TestPromptStore::searchIndexFollowsEveryChange()
{
    // The index answers as the rule does, on the lower-cased title + "\n" + content + "\n" + tags joined by ",",
    // and tells where in that text the needle is first found from a given place on,
    // through every kind of change: ASCII text folded in place, other scripts with case lowered, needles that
    // reach across the parts or the tags.
    SearchIndex index;
    // The plain list that mirrors the index: each change below is made to both, and check()
    // compares them.
    QList<Prompt> prompts;
    // The needles are in lower case already, like the text they are compared with. "σίσυφ" leaves
    // out the last sigma of the word. The capital İ becomes two characters in lower case, so the
    // lowered text is longer than the original. "z" is in none of the texts and must never be
    // found.
    const QStringList needles{u"short"_qs, u"中文 text"_qs, u"σίσυφ"_qs, u"i̇stanbul"_qs, u"content"_qs, u"short\nσί"_qs, u"stanbul\n中文"_qs,
                              u"\n"_qs, u"tag,"_qs, u",tag"_qs, u"one\nextra"_qs, u"all, a much"_qs, u"z"_qs};
    const auto check = [&] {
        // The sizes are compared first, since the loops below use the places of prompts for the
        // index.
        QCOMPARE(index.size(), prompts.size());
        for (const QString &needle : needles) {
            // Prepared once for each needle and then used for all prompts.
            const SearchIndex::Needle found(needle);
            for (qsizetype i = 0; i < prompts.size(); ++i) {
                const Prompt &prompt = prompts[i];
                const QString searched = (prompt.title() + u'\n' + prompt.content() + u'\n' + prompt.tags().join(u',')).toLower();
                QVERIFY2(index.contains(i, found) == searched.contains(needle),
                         qPrintable(QStringLiteral("%1 in prompt %2").arg(needle).arg(i)));
                // Where it is found from a place on: in the title, on a line feed between the parts, further in.
                const qsizetype titleEnd = prompt.title().toLower().size();
                // The places count in the lower-cased text, which is why titleEnd is measured
                // after lower-casing. titleEnd is the line feed after the title, titleEnd + 1 the
                // start of the content, and searched.size() the very end, where nothing can be
                // found any more.
                for (const qsizetype from : {qsizetype(0), qsizetype(2), titleEnd, titleEnd + 1, titleEnd + 4, searched.size()}) {
                    QVERIFY2(index.find(i, found, from) == searched.indexOf(needle, from),
                             qPrintable(QStringLiteral("%1 in prompt %2 from %3").arg(needle).arg(i).arg(from)));
                    // And what follows a place, as the search sees it, to the end of its part.
                    const SearchIndex::Following after = index.following(i, from);
                    // At most capacity characters from the place on, cut at the first line feed.
                    // From a place that is itself a line feed the expected text is empty.
                    const QString expected = searched.mid(from, SearchIndex::Following::capacity).section(u'\n', 0, 0);
                    QCOMPARE(QStringView(after.units, after.count), QStringView(expected));
                }
            }
        }
        for (qsizetype i = 0; i < prompts.size(); ++i)
            QCOMPARE(index.favorite(i), prompts[i].favorite());
    };
    // Chosen for their differences: plain ASCII, mixed scripts, a letter that grows in lower case,
    // an empty text and one of some 200 characters.
    const QStringList texts{QStringLiteral("Short"), QStringLiteral("中文 TEXT"), QStringLiteral("ΣΊΣΥΦΟΣ İstanbul"), QString(),
                            QStringLiteral("A much longer CONTENT that does not fit into one small block at all, ").repeated(3)};
    for (int i = 0; i < 40; ++i) {
        // Title, tag and content take three texts in a row from the list, so each kind of text
        // turns up in each part, the empty one included.
        const Prompt prompt = makePrompt(QString::number(i), texts[i % texts.size()], {texts[(i + 1) % texts.size()], QStringLiteral("Tag")},
                                         i % 3 == 0, texts[(i + 2) % texts.size()]);
        prompts.append(prompt);
        index.append(prompt);
    }
    check();
    // Steps of 7 through 40 prompts reach every one of them, because 7 and 40 share no factor. 120
    // rounds change each prompt three times.
    for (int round = 0; round < 120; ++round) {
        const qsizetype at = (round * 7) % prompts.size();
        // Short, long and empty texts replace each other at the same place, so an entry has to
        // grow and shrink without disturbing its neighbours.
        prompts[at] = prompts[at].copyWith({.title = texts[round % texts.size()] + QString::number(round), .content = texts[(round + 3) % texts.size()]});
        index.replace(at, prompts[at]);
        prompts[at] = prompts[at].copyWith({.favorite = !prompts[at].favorite()});
        // The mark is changed by itself, without giving the index the texts again.
        index.setFavorite(at, prompts[at].favorite());
    }
    check();
    // Places in rising order: the first, two next to each other and the last of the 40.
    std::vector<qsizetype> removed{0, 5, 6, 39};
    // The list is cut from the back, since removing place 0 first would move the others down by
    // one. The index gets all places in one call, counted as they were before any removal.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        prompts.removeAt(*it);
    index.remove(removed);
    check();

    // The last kind of change: a second index is filled from a whole list and then added at the
    // end of the first, so its places must follow on from those already there.
    SearchIndex more;
    QList<Prompt> extra{makePrompt(QStringLiteral("x"), QStringLiteral("Extra ONE")), makePrompt(QStringLiteral("y"), QStringLiteral("Extra TWO"))};
    more.append(extra);
    // The second index is given up here and must not be used after this line.
    index.append(std::move(more));
    prompts.append(extra);
    check();
}

// Starts the tests with a QCoreApplication, which gives the event loop that the delayed saves and
// the waiting searches need, without a display.
QTEST_GUILESS_MAIN(TestPromptStore)
#include "tst_promptstore.moc"
