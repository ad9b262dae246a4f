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

QTEST_GUILESS_MAIN(TestPastePutBack)
#include "tst_pasteputback.moc"
