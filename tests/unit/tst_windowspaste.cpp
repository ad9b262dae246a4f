// The picker's paste on the Windows clipboard, with Qt's own Windows platform (not the offscreen one) under Wine
// or Windows: the paste holds its prompt on the clipboard and renders it only when asked, so it knows when the
// window's process read it. A window of this program is the one pasted into (its keys are not pressed: the test
// reads for it, when it chooses); this program started again is another program copying or reading.
#include "guiclipboard.h"
#include "memorysettingsstore.h"
#include "pickerpaste.h"
#include "platform/windows/desktop/hotkeyglobalshortcut.h"
#include "platform/windows/desktop/sendinputpaster.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <qt_windows.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>

using namespace lumarquill;

namespace
{
// As a program reads the clipboard's text: through a window of its own.
QString readClipboard(HWND window)
{
    QString text;
    for (int attempt = 0; attempt < 50 && !OpenClipboard(window); ++attempt)
        Sleep(10);
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *chars = static_cast<const wchar_t *>(GlobalLock(data))) {
            text = QString::fromWCharArray(chars);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool writeClipboard(const QString &text)
{
    for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt)
        Sleep(10);
    EmptyClipboard();
    const SIZE_T bytes = SIZE_T(text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    std::memcpy(GlobalLock(memory), text.utf16(), bytes - sizeof(wchar_t));
    GlobalUnlock(memory);
    const bool written = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    return written;
}

// The paste without its keys: the test reads for the window itself.
class KeylessPaster : public SendInputPaster
{
public:
    bool press(PasteKeys) override { return true; }
};
}

class TestWindowsPaste : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void earlierClipboardComesBackOnlyOnceTaken_data();
    void earlierClipboardComesBackOnlyOnceTaken();

private:
    QString runSelf(const QStringList &arguments);

    HWND m_window = nullptr;
};

void TestWindowsPaste::initTestCase()
{
    m_window = CreateWindowExW(0, L"STATIC", L"paste target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200, nullptr, nullptr,
        GetModuleHandleW(nullptr), nullptr);
    QVERIFY(m_window);
    SetForegroundWindow(m_window);
    QTRY_VERIFY(GetForegroundWindow() == m_window);
}

void TestWindowsPaste::cleanupTestCase()
{
    if (m_window)
        DestroyWindow(m_window);
}

QString TestWindowsPaste::runSelf(const QStringList &arguments)
{
    QProcess self;
    self.start(QCoreApplication::applicationFilePath(), arguments);
    // Its clipboard calls wait for this program's window to answer: the messages keep coming here meanwhile.
    if (!QTest::qWaitFor([&self] { return self.state() == QProcess::NotRunning; }, 60000))
        self.kill();
    self.waitForFinished(5000);
    return QString::fromUtf8(self.readAllStandardOutput()).trimmed();
}

void TestWindowsPaste::earlierClipboardComesBackOnlyOnceTaken_data()
{
    QTest::addColumn<int>("delayMs"); // how long after the paste the window reads it
    QTest::addColumn<bool>("secret"); // the earlier clipboard is marked as not for the clipboard history
    QTest::addColumn<QString>("copiedMeanwhile"); // by another program, before the window reads
    QTest::addColumn<bool>("readElsewhereFirst"); // another program (a clipboard viewer) reads the prompt first
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("clipboardAfter");

    const QString prompt = QStringLiteral("Review this code\nfor bugs");
    const QString earlier = QStringLiteral("copied earlier");
    const QString other = QStringLiteral("copied by another program");
    const int minute = 60000;
    QTest::newRow("read at once") << 0 << false << QString() << false << minute << prompt << earlier;
    QTest::newRow("read after a second and a half") << 1500 << false << QString() << false << minute << prompt << earlier;
    QTest::newRow("earlier clipboard marked secret") << 0 << true << QString() << false << minute << prompt << prompt;
    QTest::newRow("another program copies before the read") << 0 << false << other << false << minute << other << other;
    // The viewer's reading is not the paste; the window's own, of the text rendered by then, cannot be told.
    QTest::newRow("another program reads first") << 0 << false << QString() << true << 1500 << prompt << prompt;
}

void TestWindowsPaste::earlierClipboardComesBackOnlyOnceTaken()
{
    QFETCH(int, delayMs);
    QFETCH(bool, secret);
    QFETCH(QString, copiedMeanwhile);
    QFETCH(bool, readElsewhereFirst);
    QFETCH(int, limitMs);
    QFETCH(QString, pasted);
    QFETCH(QString, clipboardAfter);
    const QString prompt = QStringLiteral("Review this code\nfor bugs");

    auto *earlier = new QMimeData;
    earlier->setText(QStringLiteral("copied earlier"));
    if (secret)
        earlier->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\""), QByteArray(4, '\0'));
    QGuiApplication::clipboard()->setMimeData(earlier);
    QTRY_COMPARE(readClipboard(m_window), QStringLiteral("copied earlier"));
    QTRY_VERIFY(GetForegroundWindow() == m_window);

    MemorySettingsStore settings;
    GuiClipboard clipboard;
    KeylessPaster paster;
    HotkeyGlobalShortcut desktop;
    PickerPaste paste({ .clipboard = &clipboard,
        .paster = &paster,
        .shortcut = &desktop,
        .settings = &settings,
        .isChinese = {},
        .takeLimit = std::chrono::milliseconds(limitMs) });
    const std::shared_ptr<PickerPaste::Kept> kept = paste.keepEarlier();
    QVERIFY(!QCoro::waitFor(clipboard.setText(prompt)));
    // Opened over the target, another program's window, which has the foreground again as the picker goes.
    QVERIFY(QCoro::waitFor(paste.paste(prompt, kept, GlobalShortcut::FocusedWindow { .id = quintptr(m_window), .ours = false })));

    QTest::qWait(delayMs);
    if (!copiedMeanwhile.isEmpty())
        QCOMPARE(runSelf({ QStringLiteral("--copy"), copiedMeanwhile }), QString());
    if (readElsewhereFirst)
        QCOMPARE(runSelf({ QStringLiteral("--read") }), QString(prompt).replace(u'\n', QStringLiteral("\r\n")));
    QCOMPARE(readClipboard(m_window), QString(pasted).replace(u'\n', QStringLiteral("\r\n")));
    if (clipboardAfter == QStringLiteral("copied earlier")) {
        QTRY_COMPARE(readClipboard(m_window), clipboardAfter);
    } else {
        // Longer than the put-back takes once the prompt was read, and than the limit.
        QTest::qWait(limitMs < 60000 ? limitMs + 500 : 500);
        QCOMPARE(readClipboard(m_window), QString(clipboardAfter).replace(u'\n', QStringLiteral("\r\n")));
    }
}

int main(int argc, char **argv)
{
    // Another program: one that copies, one that reads (and ignores the marks a clipboard viewer should heed).
    if (argc == 3 && std::strcmp(argv[1], "--copy") == 0)
        return writeClipboard(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc == 2 && std::strcmp(argv[1], "--read") == 0) {
        // As it is: no CR added before each LF.
        _setmode(_fileno(stdout), _O_BINARY);
        std::fputs(readClipboard(nullptr).toUtf8().constData(), stdout);
        return 0;
    }
    // The real Windows clipboard, which the offscreen platform does not use.
    qputenv("QT_QPA_PLATFORM", "windows");
    QGuiApplication application(argc, argv);
    TestWindowsPaste test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowspaste.moc"
