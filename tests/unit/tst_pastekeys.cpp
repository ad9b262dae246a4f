// The keys that paste in a window, told by its window class: Ctrl+V, except in terminals, where Ctrl+V reaches
// the program inside and each terminal pastes with its own keys.

#include "platform/windowpaster.h"

#include <QTest>

using lumarquill::PasteKeys;

class TestPasteKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysForWindowClass_data();
    void keysForWindowClass();
};

void TestPasteKeys::keysForWindowClass_data()
{
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<PasteKeys>("keys");
    QTest::addColumn<bool>("primarySelection");

    QTest::newRow("editor") << u"Gedit"_qs << PasteKeys::CtrlV << false;
    QTest::newRow("browser") << u"firefox"_qs << PasteKeys::CtrlV << false;
    QTest::newRow("no class") << QString() << PasteKeys::CtrlV << false;
    // A name that only contains a terminal's is not that terminal.
    QTest::newRow("not a terminal") << u"xterminal-notes"_qs << PasteKeys::CtrlV << false;
    QTest::newRow("gnome-terminal's class") << u"Gnome-terminal"_qs << PasteKeys::CtrlShiftV << false;
    QTest::newRow("konsole") << u"konsole"_qs << PasteKeys::CtrlShiftV << false;
    QTest::newRow("kitty") << u"kitty"_qs << PasteKeys::CtrlShiftV << false;
    QTest::newRow("Alacritty, capitalised") << u"Alacritty"_qs << PasteKeys::CtrlShiftV << false;
    QTest::newRow("xterm's instance") << u"xterm"_qs << PasteKeys::ShiftInsert << true;
    QTest::newRow("xterm's class") << u"XTerm"_qs << PasteKeys::ShiftInsert << true;
    QTest::newRow("urxvt") << u"URxvt"_qs << PasteKeys::ShiftInsert << true;
    QTest::newRow("Windows console") << u"ConsoleWindowClass"_qs << PasteKeys::ShiftInsert << false;
    QTest::newRow("Windows Terminal") << u"CASCADIA_HOSTING_WINDOW_CLASS"_qs << PasteKeys::CtrlShiftV << false;
    QTest::newRow("PuTTY") << u"PuTTY"_qs << PasteKeys::ShiftInsert << false;
}

void TestPasteKeys::keysForWindowClass()
{
    QFETCH(QString, windowClass);
    QFETCH(PasteKeys, keys);
    QFETCH(bool, primarySelection);
    QCOMPARE(lumarquill::pasteKeysForWindowClass(windowClass), keys);
    QCOMPARE(lumarquill::pastesPrimarySelection(windowClass), primarySelection);
}

QTEST_GUILESS_MAIN(TestPasteKeys)
#include "tst_pastekeys.moc"
