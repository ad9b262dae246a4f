/*
 * Evaluates short scripts in a JavaScript engine against an AnalyticsBridge and compares what
 * reaches a recording client and the console. Each row is either accepted, giving one record and
 * no console line, or refused, giving one console line and no record. Service, recorder, bridge
 * and engine are built anew for each row, so rows do not affect each other.
 */
#include "analyticsbridge.h"
#include "consolecapture.h"
#include "services/analyticsservice.h"
#include "services/recordinganalyticsclient.h"

#include <QJSEngine>
#include <QTest>

using namespace lumarquill;
using namespace Qt::StringLiterals;

// QML calls analytics with plain script objects; their key order must survive the trip.
class TestAnalyticsBridge : public QObject
{
    Q_OBJECT

private slots:
    void scriptCalls_data();
    void scriptCalls();
};

void TestAnalyticsBridge::scriptCalls_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<RecordedAnalyticsEvent>>("expected");
    QTest::addColumn<QStringList>("consoleLines");

    using Event = RecordedAnalyticsEvent;
    // The keys are out of alphabetical order: a sorting container on the way would turn them into
    // alpha, page, total_pages, zeta.
    QTest::newRow("object keeps key order")
        << u"analytics.capture('next_page_clicked', {page: 2, total_pages: 5, zeta: true, alpha: '写作'})"_s
        << QList<Event> { Event::event(
               u"next_page_clicked"_s, { { u"page"_s, 2 }, { u"total_pages"_s, 5 }, { u"zeta"_s, true }, { u"alpha"_s, u"写作" } }) }
        << QStringList();
    QTest::newRow("no properties") << u"analytics.capture('search_cleared')"_s << QList<Event> { Event::event(u"search_cleared"_s) }
                                   << QStringList();
    // An explicit null counts as an argument left out, so the record has no property map.
    QTest::newRow("null properties") << u"analytics.capture('search_cleared', null)"_s << QList<Event> { Event::event(u"search_cleared"_s) }
                                     << QStringList();
    // Both values vanish but the event keeps an empty map, unlike the two rows before.
    QTest::newRow("missing values are left out")
        << u"analytics.capture('export_json_completed', {file_path: null, other: undefined})"_s
        << QList<Event> { Event::event(u"export_json_completed"_s, AnalyticsProperties()) } << QStringList();
    // JavaScript counts UTF-16 units: three letters plus two for the emoji make 5.
    QTest::newRow("length of a text") << u"analytics.capture('search_performed', {query_length: 'abc😀'.length})"_s
                                      << QList<Event> { Event::event(u"search_performed"_s, { { u"query_length"_s, 5 } }) }
                                      << QStringList();
    QTest::newRow("screen view") << u"analytics.screen('/')"_s << QList<Event> { Event::screenView(u"/"_s) } << QStringList();
    // One unsuitable value refuses the whole event. The script itself sees no exception.
    QTest::newRow("fraction refused")
        << u"analytics.capture('odd', {ratio: 0.5})"_s << QList<Event>()
        << QStringList { u"Failed to capture event odd: the property \"ratio\" is not text, a whole number or a truth value"_s };
    QTest::newRow("text instead of object")
        << u"analytics.capture('odd', 'page=2')"_s << QList<Event>()
        << QStringList { u"Failed to capture event odd: the properties are neither a map nor a list of [key, value] pairs"_s };
}

void TestAnalyticsBridge::scriptCalls()
{
    QFETCH(QString, script);
    QFETCH(QList<RecordedAnalyticsEvent>, expected);
    QFETCH(QStringList, consoleLines);

    AnalyticsService service({});
    const std::shared_ptr<RecordingAnalyticsClient> recorder = RecordingAnalyticsClient::install(service);
    AnalyticsBridge bridge(service);
    QJSEngine engine;
    // The bridge lives on the stack; without this the engine would own the parentless object and
    // its garbage collector could delete it.
    QJSEngine::setObjectOwnership(&bridge, QJSEngine::CppOwnership);
    engine.globalObject().setProperty(u"analytics"_s, engine.newQObject(&bridge));

    // Created after the set-up, so only lines caused by the script are compared.
    ConsoleCapture console;
    const QJSValue result = engine.evaluate(script);
    // Checked first, so a broken script shows its own error instead of a puzzling difference in
    // the records.
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QCOMPARE(recorder->records(), expected);
    QCOMPARE(console.lines, consoleLines);
}

QTEST_GUILESS_MAIN(TestAnalyticsBridge)
#include "tst_analyticsbridge.moc"
