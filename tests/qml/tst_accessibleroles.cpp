#include "accessibility/accessibleinterfaces.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumarquillPlugin)

using namespace Qt::StringLiterals;

namespace
{
// Each control of the app that stands for a state, as a card, the title bar, the tag row and the language row
// use it; and the text fields whose value a screen reader reads when the focus comes to them.
const QByteArray controls = R"(
import QtQuick
import QtQuick.Controls
import Lumarquill
Column {
    property bool on: true
    FilterChip { objectName: "chipOn"; text: "All"; selected: parent.on }
    FilterChip { objectName: "chipOff"; text: "Favorite"; selected: !parent.on }
    FilterChip { objectName: "choice"; text: "English"; selected: parent.on; accessibleRole: Accessible.RadioButton }
    IconButton { objectName: "favorite"; tooltip: "Undo favorite"; toggle: true; on: parent.on; Accessible.name: "Favorite this prompt" }
    IconButton { objectName: "plain"; tooltip: "Show menu" }
    Label { objectName: "heading"; text: "Code review checklist"; Accessible.role: Accessible.Heading
            Accessible.onRoleChanged: Accessible.role = Accessible.Heading; Accessible.name: text }
    TextEdit { objectName: "paragraph"; text: "Review this diff"; readOnly: true; Accessible.role: Accessible.Paragraph
               Accessible.name: text }
    AppTextField { objectName: "title"; text: "Code review checklist"; Accessible.name: "Title" }
    TextArea { objectName: "content"; text: "Review this diff"; Accessible.name: "Content" }
}
)";
}

// What assistive technology is told a control is, and whether it is on. When accessibility comes on (as a
// screen reader starts, or as the control is made while one runs), Qt puts the control's own role and states in
// place; the app's are put back.
class TestAccessibleRoles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rolesAndStates_data();
    void rolesAndStates();
    void fieldValueIsOneRun_data();
    void fieldValueIsOneRun();

private:
    std::unique_ptr<QObject> make();
    QQmlEngine m_engine;
};

void TestAccessibleRoles::initTestCase()
{
    accessibility::installInterfaces();
    m_engine.addImportPath(u"qrc:/qt/qml"_s);
}

std::unique_ptr<QObject> TestAccessibleRoles::make()
{
    QAccessible::setActive(false);
    QQmlComponent component(&m_engine);
    component.setData(controls, QUrl(u"qrc:/test/Controls.qml"_s));
    std::unique_ptr<QObject> root(component.create());
    if (!root)
        qWarning() << component.errorString();
    QAccessible::setActive(true);
    return root;
}

void TestAccessibleRoles::rolesAndStates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<bool>("checkedOn");
    QTest::addColumn<bool>("checkedOff");

    QTest::newRow("chip") << u"chipOn"_s << QAccessible::CheckBox << true << false;
    QTest::newRow("other chip") << u"chipOff"_s << QAccessible::CheckBox << false << true;
    QTest::newRow("language choice") << u"choice"_s << QAccessible::RadioButton << true << false;
    QTest::newRow("favorite button") << u"favorite"_s << QAccessible::CheckBox << true << false;
    QTest::newRow("plain button") << u"plain"_s << QAccessible::Button << false << false;
    QTest::newRow("heading") << u"heading"_s << QAccessible::Heading << false << false;
    QTest::newRow("card content") << u"paragraph"_s << QAccessible::Paragraph << false << false;
}

void TestAccessibleRoles::rolesAndStates()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(bool, checkedOn);
    QFETCH(bool, checkedOff);

    const std::unique_ptr<QObject> root = make();
    QVERIFY(root);
    auto *item = root->findChild<QQuickItem *>(name);
    QVERIFY(item);
    QAccessibleInterface *control = QAccessible::queryAccessibleInterface(item);
    QVERIFY(control);
    QCOMPARE(control->role(), role);
    QCOMPARE(bool(control->state().checkable), role == QAccessible::CheckBox || role == QAccessible::RadioButton);
    QCOMPARE(bool(control->state().checked), checkedOn);
    root->setProperty("on", false);
    QCOMPARE(bool(control->state().checked), checkedOff);
    QCOMPARE(control->role(), role);
}

void TestAccessibleRoles::fieldValueIsOneRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("one-line field") << u"title"_s;
    QTest::newRow("text area") << u"content"_s;
    // A card's content: a paragraph with its text to move through.
    QTest::newRow("paragraph") << u"paragraph"_s;
}

// A screen reader reads a field's value as the runs of its text attributes: an empty run leaves it nothing to read.
void TestAccessibleRoles::fieldValueIsOneRun()
{
    QFETCH(QString, name);
    const std::unique_ptr<QObject> root = make();
    QVERIFY(root);
    auto *item = root->findChild<QQuickItem *>(name);
    QVERIFY(item);
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(item);
    QVERIFY(field && field->textInterface());
    QAccessibleTextInterface *text = field->textInterface();
    const int length = text->characterCount();
    QVERIFY(length > 0);
    for (const int offset : { 0, length / 2, length }) {
        int start = -2;
        int end = -2;
        QCOMPARE(text->attributes(offset, &start, &end), u"language:en;"_s);
        QCOMPARE(start, 0);
        QCOMPARE(end, length);
    }
}

QTEST_MAIN(TestAccessibleRoles)
#include "tst_accessibleroles.moc"
