// What the clipboard holds after the picker's paste: the prompt, until the window pasted into has taken it; then
// what it held before, unless that was marked secret or another program copied meanwhile. A window that takes
// nothing within the limit, or a desktop that cannot tell, leaves the prompt, and the earlier content is let go.
#include "fakeglobalshortcut.h"
#include "fakewindowpaster.h"
#include "memorysettingsstore.h"
#include "pickerpaste.h"
#include "storetesthelpers.h"

#include <QCoroTask>
#include <QTest>

using namespace lumarquill;
using Outcome = PasteWatch::Outcome;

Q_DECLARE_METATYPE(std::optional<Outcome>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestPastePutBack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void earlierContentComesBackOnlyOnceTaken_data();
    void earlierContentComesBackOnlyOnceTaken();
    void aPasteDuringAnotherOnesWaitPutsBackWhatThePersonLastHad_data();
    void aPasteDuringAnotherOnesWaitPutsBackWhatThePersonLastHad();
};

void TestPastePutBack::earlierContentComesBackOnlyOnceTaken_data()
{
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<bool>("secret"); // the earlier content is a password manager's
    QTest::addColumn<bool>("knowsReads"); // the desktop can tell when the window read the clipboard
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<int>("waitMs"); // before the window reads, or another program copies
    QTest::addColumn<std::optional<QString>>("copiedMeanwhile");
    QTest::addColumn<std::optional<Outcome>>("outcome");
    QTest::addColumn<QString>("clipboardAfter");

    const int minute = 60000;
    const QString prompt = QStringLiteral("Review this code");
    const QString earlier = QStringLiteral("copied earlier");
    const std::optional<QString> none;
    QTest::newRow("taken at once") << u"Gedit"_qs << false << true << minute << 0 << none << std::optional(Outcome::Taken) << earlier;
    // A remote desktop, a virtual machine's viewer, a busy program: the prompt is what it reads, however late.
    QTest::newRow("taken after a second and a half")
        << u"Gedit"_qs << false << true << minute << 1500 << none << std::optional(Outcome::Taken) << earlier;
    QTest::newRow("xterm: both boards come back once taken")
        << u"xterm"_qs << false << true << minute << 0 << none << std::optional(Outcome::Taken) << earlier;
    // What a password manager meant to clear is not revived.
    QTest::newRow("earlier content marked secret")
        << u"Gedit"_qs << true << true << minute << 0 << none << std::optional(Outcome::Taken) << prompt;
    QTest::newRow("another program copied first")
        << u"Gedit"_qs << false << true << minute << 0 << std::optional(u"copied by another program"_qs) << std::optional(Outcome::Replaced)
        << u"copied by another program"_qs;
    QTest::newRow("taking nothing within the limit")
        << u"Gedit"_qs << false << true << 200 << 600 << none << std::optional(Outcome::Taken) << prompt;
    QTest::newRow("a desktop that cannot tell")
        << u"Gedit"_qs << false << false << minute << 1500 << none << std::optional<Outcome>() << prompt;
}

void TestPastePutBack::earlierContentComesBackOnlyOnceTaken()
{
    QFETCH(QString, windowClass);
    QFETCH(bool, secret);
    QFETCH(bool, knowsReads);
    QFETCH(int, limitMs);
    QFETCH(int, waitMs);
    QFETCH(std::optional<QString>, copiedMeanwhile);
    QFETCH(std::optional<Outcome>, outcome);
    QFETCH(QString, clipboardAfter);
    const QString prompt = QStringLiteral("Review this code");

    MemorySettingsStore settings;
    storetest::TestClipboard clipboard;
    clipboard.current = QStringLiteral("copied earlier");
    clipboard.selection = QStringLiteral("selected earlier");
    clipboard.secret = secret;
    FakeWindowPaster paster;
    paster.windowClass = windowClass;
    paster.knowsReads = knowsReads;
    // Opened over another program's window, which has the focus again as the picker goes.
    FakeGlobalShortcut desktop;
    desktop.focus = { .id = 42, .ours = false };
    PickerPaste paste({ .clipboard = &clipboard,
        .paster = &paster,
        .shortcut = &desktop,
        .settings = &settings,
        .isChinese = {},
        .takeLimit = std::chrono::milliseconds(limitMs) });

    const std::shared_ptr<PickerPaste::Kept> kept = paste.keepEarlier();
    // A secret is not even kept in memory.
    QCOMPARE(clipboard.given.isNull(), secret);
    QVERIFY(!QCoro::waitFor(clipboard.setText(prompt)));
    // Opened over another program's window, whose paste this is.
    QVERIFY(QCoro::waitFor(paste.paste(prompt, kept, GlobalShortcut::FocusedWindow { .id = 42, .ours = false })));
    QTest::qWait(waitMs);
    // What the window reads now is the prompt, from the board its keys paste.
    QCOMPARE(clipboard.current, prompt);
    QCOMPARE(clipboard.selection, pastesPrimarySelection(windowClass) ? prompt : QStringLiteral("selected earlier"));

    if (copiedMeanwhile)
        clipboard.current = copiedMeanwhile;
    if (outcome)
        paster.tell(*outcome);
    QCOMPARE(clipboard.current, clipboardAfter);
    QCOMPARE(clipboard.selection, QStringLiteral("selected earlier"));
    // Done with: nothing is watched, and the earlier content is no longer held.
    QVERIFY(!paster.watching());
    QVERIFY(clipboard.given.isNull());
}

void TestPastePutBack::aPasteDuringAnotherOnesWaitPutsBackWhatThePersonLastHad_data()
{
    QTest::addColumn<QString>("firstClass");
    QTest::addColumn<QString>("secondClass");
    QTest::addColumn<QString>("copiedBetween"); // in this program's own window, which holds the clipboard still
    QTest::addColumn<QString>("clipboardAfter");

    const QString earlier = QStringLiteral("copied earlier");
    // xterm's paste puts its prompt on the primary selection too: what that held comes back, not the prompt.
    QTest::newRow("xterm, then xterm") << u"xterm"_qs << u"xterm"_qs << QString() << earlier;
    QTest::newRow("xterm, then an editor") << u"xterm"_qs << u"Gedit"_qs << QString() << earlier;
    QTest::newRow("an editor, then xterm") << u"Gedit"_qs << u"xterm"_qs << QString() << earlier;
    QTest::newRow("an editor, then an editor") << u"Gedit"_qs << u"Gedit"_qs << QString() << earlier;
    // What was on the clipboard just before the second paste is what comes back.
    QTest::newRow("an editor, a copy in the library, then an editor")
        << u"Gedit"_qs << u"Gedit"_qs << u"copied in the library"_qs << u"copied in the library"_qs;
}

void TestPastePutBack::aPasteDuringAnotherOnesWaitPutsBackWhatThePersonLastHad()
{
    QFETCH(QString, firstClass);
    QFETCH(QString, secondClass);
    QFETCH(QString, copiedBetween);
    QFETCH(QString, clipboardAfter);

    MemorySettingsStore settings;
    storetest::TestClipboard clipboard;
    clipboard.current = QStringLiteral("copied earlier");
    clipboard.selection = QStringLiteral("selected earlier");
    FakeWindowPaster paster;
    // Each opening over another program's window, which has the focus again as the picker goes.
    FakeGlobalShortcut desktop;
    desktop.focus = { .id = 42, .ours = false };
    PickerPaste paste({ .clipboard = &clipboard, .paster = &paster, .shortcut = &desktop, .settings = &settings, .isChinese = {} });
    const auto pasteInto = [&](const QString &windowClass, const QString &prompt) {
        paster.windowClass = windowClass;
        const std::shared_ptr<PickerPaste::Kept> kept = paste.keepEarlier();
        QVERIFY(!QCoro::waitFor(clipboard.setText(prompt)));
        QVERIFY(QCoro::waitFor(paste.paste(prompt, kept, GlobalShortcut::FocusedWindow { .id = 42, .ours = false })));
    };

    // The first window has not read its prompt when the picker pastes again.
    pasteInto(firstClass, QStringLiteral("first prompt"));
    if (!copiedBetween.isEmpty())
        QVERIFY(!QCoro::waitFor(clipboard.setText(copiedBetween)));
    pasteInto(secondClass, QStringLiteral("second prompt"));
    QCOMPARE(clipboard.current, QStringLiteral("second prompt"));
    QVERIFY(paster.tell(PasteWatch::Outcome::Taken));

    QCOMPARE(clipboard.current, clipboardAfter);
    QCOMPARE(clipboard.selection, QStringLiteral("selected earlier"));
    QVERIFY(!paster.watching());
}

QTEST_GUILESS_MAIN(TestPastePutBack)
#include "tst_pasteputback.moc"
