/*
 * Checks which language the interface has from the first frame on, and that a switch reaches
 * objects that already exist. A LocaleController reads the saved choice from a settings store held
 * in memory; a FrameLanguage passes the resulting language to the engine and to the texts QML
 * binds to. The system's languages decide until the choice has been read, which needs the event
 * loop, so the tests look once before and once after it runs. Those languages are set on the
 * shared Platform instance and must be in place before the controller and the frame are built.
 */
#include "memorysettingsstore.h"

#include "framelanguage.h"
#include "l10n/localecontroller.h"
#include "l10n/uistrings.h"
#include "platform/platform.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Links the statically built QML module into the test; without it the import of Lumarquill in the
// view source could fail to resolve.
Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace lumarquill;
using namespace Qt::StringLiterals;

namespace
{
// The tests write and read the store under this key directly, so it must match the one the
// controller uses.
const QString key = u"i18n.locale"_s;

// Stands in for the machine's own language list, so the results do not depend on where the test
// runs.
class FixedUiLanguages : public UiLanguages
{
public:
    explicit FixedUiLanguages(QStringList languages)
        : m_languages(std::move(languages))
    {
    }
    QStringList preferred() const override { return m_languages; }

private:
    QStringList m_languages;
};

// A view of the texts as screens bind to them.
const QByteArray viewSource = R"(
import QtQml
import Lumarquill
QtObject {
    property string library: Strings.promptLibrary
    property string pager: (Strings.language, Strings.pager(12, 1, 2))
    property string cut: Strings.standardCut
    property string selectAll: Strings.standardSelectAll
    property string choice: Strings.localeController ? Strings.localeController.choice : ""
    property string uiLanguage: Qt.uiLanguage
    function choose(value) { return Strings.localeController.setChoice(value) }
}
)";
}

class TestFrameLanguage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstFrameThenSavedChoice_data();
    void firstFrameThenSavedChoice();
    void switchingLanguageKeepsObjects();
    void engineWithoutRootGetsEnglish();
};

// Runs before each test function and each data row. The Platform instance outlives a test, so
// without this reset the languages of one row would leak into the next test.
void TestFrameLanguage::init()
{
    Platform::instance().setUiLanguages(std::make_unique<FixedUiLanguages>(QStringList { u"en-US"_s }));
}

void TestFrameLanguage::firstFrameThenSavedChoice_data()
{
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QVariant>("stored"); // null: no key
    QTest::addColumn<QString>("firstFrame");
    QTest::addColumn<QString>("afterRead");

    // The interesting rows are those where the two columns differ: the first frame follows the
    // system, then the saved choice takes over.
    QTest::newRow("saved zh on English system") << QStringList { u"en-US"_s } << QVariant(u"zh"_s) << u"en"_s << u"zh"_s;
    QTest::newRow("saved en on Chinese system") << QStringList { u"zh-TW"_s } << QVariant(u"en"_s) << u"zh"_s << u"en"_s;
    QTest::newRow("Chinese system, no choice") << QStringList { u"zh-Hans-CN"_s } << QVariant() << u"zh"_s << u"zh"_s;
    QTest::newRow("French system, no choice") << QStringList { u"fr-FR"_s } << QVariant() << u"en"_s << u"en"_s;
    // A saved value that is not offered does not count as "no choice": the result is English, not
    // the system's Chinese.
    QTest::newRow("saved fr on Chinese system") << QStringList { u"zh-CN"_s } << QVariant(u"fr"_s) << u"zh"_s << u"en"_s;
}

void TestFrameLanguage::firstFrameThenSavedChoice()
{
    QFETCH(QStringList, system);
    QFETCH(QVariant, stored);
    QFETCH(QString, firstFrame);
    QFETCH(QString, afterRead);

    Platform::instance().setUiLanguages(std::make_unique<FixedUiLanguages>(system));
    MemorySettingsStore store;
    if (!stored.isNull())
        store.values.insert(key, stored.toString());
    // The engine and the controller are declared before the frame that holds pointers to them, so
    // they are destroyed after it.
    QQmlEngine engine;
    LocaleController controller(&store);
    FrameLanguage frame(&engine, &controller);

    // No event loop has run yet, so the stored value cannot have been seen; these checks must stay
    // ahead of the QTRY_VERIFY that lets the controller load.
    QCOMPARE(frame.language(), firstFrame);
    QCOMPARE(frame.strings()->language(), firstFrame);
    QCOMPARE(engine.uiLanguage(), firstFrame);

    QTRY_VERIFY(controller.isLoaded());
    QCOMPARE(frame.language(), afterRead);
    QCOMPARE(frame.strings()->isChinese(), afterRead == u"zh"_s);
    QCOMPARE(engine.uiLanguage(), afterRead);
}

void TestFrameLanguage::switchingLanguageKeepsObjects()
{
    MemorySettingsStore store;
    store.values.insert(key, u"zh"_s);
    QQmlEngine engine;
    LocaleController controller(&store);
    FrameLanguage frame(&engine, &controller);
    // Remembered to show at the end that the switches changed this object and did not replace it,
    // which would leave existing bindings on the old one.
    UiStrings *strings = frame.strings();

    QQmlComponent component(&engine);
    component.setData(viewSource, QUrl(u"qrc:/test/View.qml"_s));
    std::unique_ptr<QObject> view(component.create());
    QVERIFY2(view, qPrintable(component.errorString()));

    // Follows the English system until the saved choice is read.
    QCOMPARE(view->property("library").toString(), u"Prompt Library"_s);
    QCOMPARE(view->property("cut").toString(), u"Cu&t"_s);

    QTRY_COMPARE(view->property("library").toString(), u"提示词库"_s);
    QCOMPARE(view->property("pager").toString(), u"共 12 条，页码 1/2"_s);
    QCOMPARE(view->property("cut").toString(), u"剪切(&T)"_s);
    QCOMPARE(view->property("selectAll").toString(), u"全选"_s);
    QCOMPARE(view->property("choice").toString(), u"zh"_s);
    QCOMPARE(view->property("uiLanguage").toString(), u"zh"_s);

    // The settings page's switch: stored first, then the frame changes its texts in place.
    QVariant accepted;
    QVERIFY(QMetaObject::invokeMethod(view.get(), "choose", Q_RETURN_ARG(QVariant, accepted), Q_ARG(QVariant, u"en"_s)));
    QVERIFY(accepted.toBool());
    // setChoice reports acceptance at once, but the texts change later, after the choice has been
    // stored, hence the wait.
    QTRY_COMPARE(view->property("library").toString(), u"Prompt Library"_s);
    QCOMPARE(store.value(key), std::optional(u"en"_s));
    QCOMPARE(view->property("pager").toString(), u"12 items, page 1/2"_s);
    QCOMPARE(view->property("cut").toString(), u"Cu&t"_s);
    QCOMPARE(view->property("choice").toString(), u"en"_s);
    QCOMPARE(view->property("uiLanguage").toString(), u"en"_s);

    QVERIFY(QMetaObject::invokeMethod(view.get(), "choose", Q_RETURN_ARG(QVariant, accepted), Q_ARG(QVariant, u"system"_s)));
    QTRY_COMPARE(view->property("choice").toString(), u"system"_s);
    // Choosing "system" removes the key instead of storing the word, so the texts follow the
    // system again, which init() has set to English.
    QCOMPARE(store.value(key), std::nullopt);
    QCOMPARE(view->property("library").toString(), u"Prompt Library"_s);

    QCOMPARE(frame.strings(), strings);
    // The object QML gets as Strings must be the frame's own; a second one would never hear of a
    // switch.
    QCOMPARE(UiStrings::create(&engine, &engine), strings);
}

// With no frame, and so no controller, the view must still load: the texts fall back to English,
// and choice is empty because localeController is null.
void TestFrameLanguage::engineWithoutRootGetsEnglish()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(viewSource, QUrl(u"qrc:/test/View.qml"_s));
    std::unique_ptr<QObject> view(component.create());
    QVERIFY2(view, qPrintable(component.errorString()));
    QCOMPARE(view->property("library").toString(), u"Prompt Library"_s);
    QCOMPARE(view->property("pager").toString(), u"12 items, page 1/2"_s);
    QCOMPARE(view->property("choice").toString(), QString());
}

QTEST_MAIN(TestFrameLanguage)
#include "tst_framelanguage.moc"
