// The keys that paste in a window, told by its window class: Ctrl+V, except in terminals, where Ctrl+V reaches
// the program inside and each terminal pastes with its own keys. And what a paste never keeps to put back: a
// clipboard marked secret.

#include "platform/clipboard.h"
#include "platform/windowpaster.h"

#include <QMimeData>
#include <QTest>

using lumarquill::PasteKeys;

// Checks two pure decisions against tables: which keys a window class gets, and whether clipboard
// data counts as secret. Qt Test calls each slot ending in _data first, then runs the slot of the
// same name once per row, so a new case needs only a new row. The slots share nothing but the
// column names and types, which must agree between addColumn and QFETCH.
class TestPasteKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysForWindowClass_data();
    void keysForWindowClass();
    void secretMarks_data();
    void secretMarks();
};

void TestPasteKeys::keysForWindowClass_data()
{
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<PasteKeys>("keys");
    QTest::addColumn<bool>("primarySelection");

    QTest::newRow("editor") << u"Gedit"_qs << PasteKeys::CtrlV << false;
    QTest::newRow("browser") << u"firefox"_qs << PasteKeys::CtrlV << false;
    // A null class name must fall back to Ctrl+V, like a name that is not known.
    QTest::newRow("no class") << QString() << PasteKeys::CtrlV << false;
    // A name that only contains a terminal's is not that terminal.
    QTest::newRow("not a terminal") << u"xterminal-notes"_qs << PasteKeys::CtrlV << false;
    QTest::newRow("gnome-terminal's class") << u"Gnome-terminal"_qs << PasteKeys::CtrlShiftV << false;
    QTest::newRow("konsole") << u"konsole"_qs << PasteKeys::CtrlShiftV << false;
    QTest::newRow("kitty") << u"kitty"_qs << PasteKeys::CtrlShiftV << false;
    QTest::newRow("Alacritty, capitalised") << u"Alacritty"_qs << PasteKeys::CtrlShiftV << false;
    QTest::newRow("xterm's instance") << u"xterm"_qs << PasteKeys::ShiftInsert << true;
    // Instance and class differ only in case, and both must give the same answer.
    QTest::newRow("xterm's class") << u"XTerm"_qs << PasteKeys::ShiftInsert << true;
    QTest::newRow("urxvt") << u"URxvt"_qs << PasteKeys::ShiftInsert << true;
    // Shift+Insert alone does not imply the primary selection: this row and PuTTY expect false
    // where xterm expects true, so the two answers are checked separately.
    QTest::newRow("Windows console") << u"ConsoleWindowClass"_qs << PasteKeys::ShiftInsert << false;
    QTest::newRow("Windows Terminal") << u"CASCADIA_HOSTING_WINDOW_CLASS"_qs << PasteKeys::CtrlShiftV << false;
    QTest::newRow("PuTTY") << u"PuTTY"_qs << PasteKeys::ShiftInsert << false;
}

void TestPasteKeys::keysForWindowClass()
{
    QFETCH(QString, windowClass);
    QFETCH(PasteKeys, keys);
    QFETCH(bool, primarySelection);
    // A failed QCOMPARE leaves the slot, so the primary selection is not checked for a row whose
    // keys are wrong.
    QCOMPARE(lumarquill::pasteKeysForWindowClass(windowClass), keys);
    QCOMPARE(lumarquill::pastesPrimarySelection(windowClass), primarySelection);
}

void TestPasteKeys::secretMarks_data()
{
    QTest::addColumn<QString>("format"); // beside the text; none when empty
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("secret");

    // Builds the MIME name Qt uses for a native Windows clipboard format, with the format's own
    // name in quotes as the value.
    const auto windows
        = [](const char *name) { return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(name)); };
    // Four zero bytes are a 32-bit 0; the 1 below is written low byte first, as 01 00 00 00.
    const QByteArray no(4, '\0');
    const QByteArray yes = QByteArray::fromHex("01000000");
    QTest::newRow("plain text") << QString() << QByteArray() << false;
    QTest::newRow("rich text") << u"text/html"_qs << QByteArray("<b>bold</b>") << false;
    QTest::newRow("KDE password manager hint") << u"x-kde-passwordManagerHint"_qs << QByteArray("secret") << true;
    // An unexpected value still counts as secret, so the hint does not depend on the exact word.
    QTest::newRow("KDE hint of an unknown value") << u"x-kde-passwordManagerHint"_qs << QByteArray("other") << true;
    // The explicit length keeps the zero byte, which would otherwise end the string and leave the
    // value empty. A zero here still means secret.
    QTest::newRow("excluded from monitors") << windows("ExcludeClipboardContentFromMonitorProcessing") << QByteArray("\0", 1) << true;
    QTest::newRow("not for the clipboard history") << windows("CanIncludeInClipboardHistory") << no << true;
    // The same format as the row above with 1 instead of 0: here the value decides, not the
    // format's presence.
    QTest::newRow("allowed in the clipboard history") << windows("CanIncludeInClipboardHistory") << yes << false;
    QTest::newRow("not for the cloud clipboard") << windows("CanUploadToCloudClipboard") << no << true;
    QTest::newRow("allowed in the cloud clipboard") << windows("CanUploadToCloudClipboard") << yes << false;
}

void TestPasteKeys::secretMarks()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, value);
    QFETCH(bool, secret);
    QMimeData data;
    // Every row carries the same text, so only the extra format can change the result.
    data.setText(u"hunter2"_qs);
    if (!format.isEmpty())
        data.setData(format, value);
    QCOMPARE(lumarquill::isMarkedSecret(data), secret);
}

QTEST_GUILESS_MAIN(TestPasteKeys)
#include "tst_pastekeys.moc"
