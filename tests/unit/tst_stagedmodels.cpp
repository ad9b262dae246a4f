// The cards' copy of the page and the tag bar's copy of the tags follow the store a row at a time from the top
// when each turn may bind one row only, drop rows past a shorter list at once, and always end exactly as the store.
#include "stagedpagemodel.h"
#include "stagedrows.h"
#include "stagedtagmodel.h"

#include "storetesthelpers.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

using namespace lumarquill;
using storetest::makePrompt;
using namespace Qt::StringLiterals;

namespace
{
QList<Prompt> promptsNamed(const QString &prefix, int count)
{
    QList<Prompt> prompts;
    for (int i = 0; i < count; ++i)
        prompts.append(makePrompt(prefix + QString::number(i), prefix + QStringLiteral(" title %1").arg(i)));
    return prompts;
}

QStringList idsOf(const QList<Prompt> &prompts)
{
    QStringList ids;
    for (const Prompt &prompt : prompts)
        ids.append(prompt.id());
    return ids;
}
}

class TestStagedModels : public QObject
{
    Q_OBJECT

private slots:
    void followsRowByRowFromTheTop_data();
    void followsRowByRowFromTheTop();
    void aWholeTurnBindsEverythingAtOnce();
    void aRowThatWouldOverrunWaitsForTheNextTurn_data();
    void aRowThatWouldOverrunWaitsForTheNextTurn();
    void tagsFollowChipByChip();
    void followsWithAWindow_data();
    void followsWithAWindow();
};

void TestStagedModels::followsRowByRowFromTheTop_data()
{
    QTest::addColumn<QList<Prompt>>("before");
    QTest::addColumn<QList<Prompt>>("after");

    const QList<Prompt> page = promptsNamed(QStringLiteral("a"), 10);
    QList<Prompt> oneChanged = page;
    oneChanged[6] = makePrompt(QStringLiteral("a6"), QStringLiteral("renamed"), {}, true);
    QTest::newRow("first page") << QList<Prompt>() << page;
    QTest::newRow("another page") << page << promptsNamed(QStringLiteral("b"), 10);
    QTest::newRow("a shorter page") << page << promptsNamed(QStringLiteral("b"), 3);
    QTest::newRow("a longer page") << promptsNamed(QStringLiteral("b"), 3) << page;
    QTest::newRow("one prompt changed") << page << oneChanged;
    QTest::newRow("nothing matches") << page << QList<Prompt>();
}

void TestStagedModels::followsRowByRowFromTheTop()
{
    QFETCH(QList<Prompt>, before);
    QFETCH(QList<Prompt>, after);

    PromptListModel store;
    store.setPrompts(before);
    StagedPageModel shown;
    QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
    shown.setSource(&store);
    QTRY_VERIFY(shown.isCaughtUp());

    shown.setTurnBudget(0);
    QList<QStringList> seen; // the rows' ids after each turn, the first one included
    QStringList titles;
    store.setPrompts(after);
    // Rows past the end of the new page are gone at once.
    QVERIFY(shown.rowCount() <= after.size());
    seen.append(idsOf(shown.prompts()));
    while (!shown.isCaughtUp()) {
        QVERIFY(QTest::qWaitFor([&] { return idsOf(shown.prompts()) != seen.last() || shown.isCaughtUp(); }));
        seen.append(idsOf(shown.prompts()));
    }
    for (int row = 0; row < shown.rowCount(); ++row)
        titles.append(shown.data(shown.index(row), PromptListModel::TitleRole).toString());

    // Each turn bound one more row, in order from the top; the rows below it still showed what they showed.
    const int changedRows = int(std::count_if(after.cbegin(), after.cend(), [&](const Prompt &prompt) {
        const qsizetype row = &prompt - after.constData();
        return row >= before.size() || !prompt.isSharedWith(before[row]);
    }));
    QCOMPARE(seen.size(), std::max(changedRows, 1));
    QStringList expectedTitles;
    for (const Prompt &prompt : std::as_const(after))
        expectedTitles.append(prompt.title());
    QCOMPARE(titles, expectedTitles);
    QCOMPARE(shown.prompts().size(), after.size());
    for (qsizetype row = 0; row < after.size(); ++row)
        QVERIFY(shown.prompts()[row].isSharedWith(after[row]));
}

void TestStagedModels::aWholeTurnBindsEverythingAtOnce()
{
    PromptListModel store;
    StagedPageModel shown;
    shown.setSource(&store);
    shown.setTurnBudget(60'000);
    QSignalSpy inserted(&shown, &QAbstractItemModel::rowsInserted);
    store.setPrompts(promptsNamed(QStringLiteral("a"), 10));
    // Within the budget the whole page is bound in the turn that changed it.
    QVERIFY(shown.isCaughtUp());
    QCOMPARE(inserted.size(), 10);
}

void TestStagedModels::aRowThatWouldOverrunWaitsForTheNextTurn_data()
{
    QTest::addColumn<QList<int>>("rowMs"); // how long binding each row takes; -1: the row is already the same
    QTest::addColumn<int>("budgetMs");
    QTest::addColumn<int>("boundInTheTurn");

    QTest::newRow("quick rows") << QList<int>{0, 0, 0, 0} << 1000 << 4;
    QTest::newRow("a second slow row would end past the budget") << QList<int>{3, 3, 3} << 4 << 1;
    QTest::newRow("no budget still binds one") << QList<int>{3, 3, 3} << 0 << 1;
    QTest::newRow("slow rows within a long budget") << QList<int>{3, 3, 3} << 60'000 << 3;
    QTest::newRow("rows already the same are passed over") << QList<int>{-1, 3, -1, 3} << 4 << 1;
}

// A further row is begun only if it would end within the budget, were it as slow as the slowest so far.
void TestStagedModels::aRowThatWouldOverrunWaitsForTheNextTurn()
{
    QFETCH(QList<int>, rowMs);
    QFETCH(int, budgetMs);
    QFETCH(int, boundInTheTurn);

    QList<qsizetype> bound;
    const bool done = followRows(
        rowMs.size(), [&](qsizetype row) { return rowMs[row] < 0; },
        [&](qsizetype row) {
            QThread::msleep(rowMs[row]);
            bound.append(row);
        },
        budgetMs);
    QCOMPARE(bound.size(), boundInTheTurn);
    QCOMPARE(done, std::count_if(rowMs.cbegin(), rowMs.cend(), [](int ms) { return ms >= 0; }) == boundInTheTurn);
    QCOMPARE(bound.first(), qsizetype(std::find_if(rowMs.cbegin(), rowMs.cend(), [](int ms) { return ms >= 0; }) - rowMs.cbegin()));
}

void TestStagedModels::tagsFollowChipByChip()
{
    StagedTagModel chips;
    QAbstractItemModelTester tester(&chips, QAbstractItemModelTester::FailureReportingMode::QtTest);
    chips.setTurnBudget(0);
    const QStringList many{u"AI"_s, u"ai"_s, u"写作"_s, u"writing"_s, u"zh"_s};
    chips.setSource(many);
    QCOMPARE(chips.tags(), QStringList{u"AI"_s});
    QTRY_COMPARE(chips.tags(), many);
    QCOMPARE(chips.data(chips.index(2), chips.roleNames().key("tag")).toString(), u"写作"_s);

    // A shorter list drops the rest at once and changes the chips that differ one by one.
    chips.setSource({u"AI"_s, u"code"_s, u"x"_s});
    QCOMPARE(chips.rowCount(), 3);
    QCOMPARE(chips.tags(), (QStringList{u"AI"_s, u"code"_s, u"写作"_s}));
    QTRY_COMPARE(chips.tags(), (QStringList{u"AI"_s, u"code"_s, u"x"_s}));

    // Only the chips whose tag was selected or unselected change with the selection.
    QSignalSpy changed(&chips, &QAbstractItemModel::dataChanged);
    chips.setSelected({u"code"_s});
    chips.setSelected({u"code"_s, u"zz"_s});
    chips.setSelected({u"x"_s, u"zz"_s});
    QCOMPARE(changed.size(), 3);
    const int selectedRole = chips.roleNames().key("tagSelected");
    QCOMPARE(changed.last().at(2).value<QList<int>>(), QList<int>{selectedRole});
    QList<bool> shown;
    for (int row = 0; row < chips.rowCount(); ++row)
        shown.append(chips.data(chips.index(row), selectedRole).toBool());
    QCOMPARE(shown, (QList<bool>{false, false, true}));

    chips.setSource({});
    QCOMPARE(chips.rowCount(), 0);
}

void TestStagedModels::followsWithAWindow_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("window drawing frames") << true;
    QTest::newRow("window that draws none") << false;
}

// Each further step waits for the window's next frame, or for a moment when no frame comes.
void TestStagedModels::followsWithAWindow()
{
    QFETCH(bool, shown);
    QQuickWindow window;
    if (shown) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    PromptListModel store;
    StagedPageModel rows;
    rows.setWindow(&window);
    rows.setSource(&store);
    rows.setTurnBudget(0);
    // As the cards would: every new row asks for a frame.
    connect(&rows, &QAbstractItemModel::rowsInserted, &window, &QQuickWindow::update);
    store.setPrompts(promptsNamed(QStringLiteral("a"), 10));
    QCOMPARE(rows.rowCount(), 1);
    QTRY_VERIFY(rows.isCaughtUp());
}

QTEST_MAIN(TestStagedModels)
#include "tst_stagedmodels.moc"
