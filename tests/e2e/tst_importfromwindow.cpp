// A library file taken in from the window, as a person does it: the real executable on a real X server (Xvfb)
// with a window manager (openbox), driven by the pointer and the keyboard through XTest (xdotool). The settings
// page's "Import from file…" opens the file chooser, where the file's path is typed; a file dragged from another
// program (xdragsource, a real XDND drag) is dropped onto the window. Either way the preview opens on the file
// and nothing changes until Add or Replace, whose outcome is read back from prompts.json.
#include "xvfbdisplay.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
const QByteArray seeded
    = R"([{"id":"a","title":"翻译","content":"把下面的内容翻译成英文：","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false}])";
const QByteArray collection
    = R"([{"id":"b","title":"Summarise","content":"Summarise {text}","tags":["work"],"createdAt":"2024-04-01T09:00:00.000","updatedAt":null,"favorite":true},)"
      R"({"id":"c","title":"润色","content":"润色这段话","tags":[],"createdAt":"2024-04-02T09:00:00.000","updatedAt":null,"favorite":false}])";
// A downloaded collection's shape: a byte-order mark, a quoted comma, a line break in a field.
const QByteArray sheet = "\xEF\xBB\xBF"
                         "act,prompt\r\n"
                         "\"Editor, strict\",\"Check this:\nline by line\"\r\n"
                         "周报,把要点写成周报\r\n";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The library's titles, in the file's order.
QStringList titlesIn(const QByteArray &library)
{
    QStringList titles;
    for (const QJsonValue &record : QJsonDocument::fromJson(library).array())
        titles << record.toObject().value(u"title"_s).toString();
    return titles;
}
}

class TestImportFromWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void chosenInTheSettingsPage_data();
    void chosenInTheSettingsPage();
    void droppedOntoTheWindow_data();
    void droppedOntoTheWindow();

private:
    // Lumarquill on the seeded library in language, its window up; empty when it did not come up.
    QString startApp(QProcess &app, const QString &language);
    QString x11(const QStringList &arguments) { return runXClient(environment(), u"xdotool"_s, arguments); }
    [[nodiscard]] QProcessEnvironment environment() const;
    // The colour of one pixel of window at (x, y), as the screen shows it.
    QColor pixel(const QString &window, int x, int y);
    // Whether any pixel of window within area is dark.
    bool darkIn(const QString &window, const QRect &area);
    [[nodiscard]] QString libraryFile() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/lumarquill/prompts.json"_s;
    }
    [[nodiscard]] QString logPath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/logs/log_"_s
            + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".txt"_s;
    }
    [[nodiscard]] QString logText() const { return QString::fromUtf8(readAll(logPath())); }

    XvfbDisplay m_xvfb;
    QString m_display;
    QProcess m_windowManager;
    QTemporaryDir m_files;
};

void TestImportFromWindow::initTestCase()
{
    for (const char *tool : { "Xvfb", "xdotool", "openbox", "import", "xprop" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("needs Xvfb, xdotool, openbox, ImageMagick's import and xprop (scripts/install-deps installs them)");
    }
    m_display = m_xvfb.start();
    QVERIFY2(!m_display.isEmpty(), "could not start Xvfb");
    QVERIFY(m_files.isValid());
    // A window manager places the windows, gives the focus to the one clicked and passes the drag's messages on
    // as a desktop's would.
    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.start(u"openbox"_s, { u"--sm-disable"_s });
    QVERIFY2(m_windowManager.waitForStarted(), qPrintable(m_windowManager.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(
        runXClient(environment(), u"xprop"_s, { u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s }).contains(u"window id"_s), 30000);
}

void TestImportFromWindow::cleanupTestCase()
{
    m_windowManager.terminate();
    m_windowManager.waitForFinished(5000);
}

QProcessEnvironment TestImportFromWindow::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, m_display);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    return environment;
}

QColor TestImportFromWindow::pixel(const QString &window, int x, int y)
{
    // "0,0: (54,96,143)  #36608F  srgb(54,96,143)"
    const QString said = runXClient(
        environment(), u"import"_s, { u"-window"_s, window, u"-crop"_s, u"1x1+%1+%2"_s.arg(x).arg(y), u"-depth"_s, u"8"_s, u"txt:-"_s });
    const QRegularExpressionMatch hex = QRegularExpression(u"#([0-9A-Fa-f]{6})"_s).match(said);
    return hex.hasMatch() ? QColor(u"#"_s + hex.captured(1)) : QColor();
}

bool TestImportFromWindow::darkIn(const QString &window, const QRect &area)
{
    const QString said = runXClient(environment(), u"import"_s,
        { u"-window"_s, window, u"-crop"_s, u"%1x%2+%3+%4"_s.arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()), u"-depth"_s,
            u"8"_s, u"txt:-"_s });
    QRegularExpressionMatchIterator hexes = QRegularExpression(u"#([0-9A-Fa-f]{6})"_s).globalMatch(said);
    while (hexes.hasNext()) {
        if (QColor(u"#"_s + hexes.next().captured(1)).lightness() < 128)
            return true;
    }
    return false;
}

QString TestImportFromWindow::startApp(QProcess &app, const QString &language)
{
    QDir().mkpath(QFileInfo(libraryFile()).absolutePath());
    if (!write(libraryFile(), seeded))
        return {};
    QFile::remove(logPath());
    {
        QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Lumarquill/Lumarquill.conf"_s,
            QSettings::IniFormat);
        settings.setValue(u"i18n.locale"_s, language);
    }
    app.setProcessEnvironment(environment());
    app.setProcessChannelMode(QProcess::MergedChannels);
    // The chooser opens in the folder Lumarquill was started in.
    app.setWorkingDirectory(m_files.path());
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {});
    if (!app.waitForStarted())
        return {};
    QString window;
    const bool shown = QTest::qWaitFor(
        [&] {
            window = x11({ u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Lumarquill$"_s }).section(u'\n', 0, 0);
            return !window.isEmpty() || app.state() != QProcess::Running;
        },
        60000);
    if (!shown || window.isEmpty())
        return {};
    // Up once the library is read and the update check has answered: until then the settings page's Update
    // button is not yet in the keyboard's way.
    if (!QTest::qWaitFor([this] { return logText().contains(u"Loaded 1 prompts"_s) && logText().contains(u"App is up to date"_s); }, 30000))
        return {};
    return window;
}

void TestImportFromWindow::chosenInTheSettingsPage_data()
{
    QTest::addColumn<QString>("language");

    QTest::newRow("English") << u"en"_s;
    QTest::newRow("Chinese") << u"zh"_s;
}

void TestImportFromWindow::chosenInTheSettingsPage()
{
    QFETCH(QString, language);
    const QString file = m_files.filePath(u"collection.json"_s);
    QVERIFY(write(file, collection));
    QProcess app;
    const auto stopApp = qScopeGuard([&app] {
        app.kill();
        app.waitForFinished(5000);
    });
    const QString window = startApp(app, language);
    QVERIFY2(!window.isEmpty(), qPrintable(u"Lumarquill did not come up: "_s + QString::fromUtf8(app.readAll())));
    x11({ u"windowactivate"_s, u"--sync"_s, window });

    // The drawer's button at the window's top left; the drawer is open once its dark header shows.
    const auto drawerShows = [&] { return pixel(window, 285, 60).lightness() < 128; };
    QVERIFY(!drawerShows());
    x11({ u"mousemove"_s, u"--window"_s, window, u"23"_s, u"23"_s, u"click"_s, u"1"_s });
    QTRY_VERIFY_WITH_TIMEOUT(drawerShows(), 20000);
    // Settings, the drawer's second entry; the drawer closes on the way.
    x11({ u"mousemove"_s, u"--window"_s, window, u"150"_s, u"240"_s, u"click"_s, u"1"_s });
    QTRY_VERIFY_WITH_TIMEOUT(!drawerShows(), 20000);
    // The keyboard's way to "Import from file…": Tab until the focus ring shows around the history row's Open
    // (the row above, its button at the window's right edge in either language), then once more.
    const auto historyFocused = [&] { return darkIn(window, QRect(1080, 612, 10, 16)); };
    for (int step = 0; step < 30 && !historyFocused(); ++step)
        x11({ u"key"_s, u"Tab"_s });
    QVERIFY(historyFocused());
    x11({ u"key"_s, u"Tab"_s });
    x11({ u"key"_s, u"space"_s });
    // The chooser: Ctrl+L edits its path; Enter on a file's path chooses the file.
    x11({ u"key"_s, u"ctrl+l"_s });
    x11({ u"type"_s, u"--delay"_s, u"20"_s, file });
    x11({ u"key"_s, u"Return"_s });

    QTRY_VERIFY2_WITH_TIMEOUT(
        logText().contains(u"Previewing "_s + file + u" for import: 2 prompts (lumarquill), 0 with an id"_s), qPrintable(logText()), 30000);
    QCOMPARE(logText().count(u"Navigated to dialog:FileImportDialog"_s), 1);
    QCOMPARE(readAll(libraryFile()), seeded);
    // The focus is on Add.
    x11({ u"key"_s, u"space"_s });
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(u"Added a library file's prompts: 2 new, 0 replaced"_s), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(titlesIn(readAll(libraryFile())).size(), 3, 20000);
    QStringList titles = titlesIn(readAll(libraryFile()));
    titles.sort();
    QCOMPARE(titles, QStringList({ u"Summarise"_s, u"润色"_s, u"翻译"_s }));
}

void TestImportFromWindow::droppedOntoTheWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("previewed"); // the log's words on the preview, after the file's path
    QTest::addColumn<bool>("replace"); // Replace rather than Add
    QTest::addColumn<QStringList>("titles"); // the library's, sorted, after

    const QString jsonSeen = u" for import: 2 prompts (lumarquill), 0 with an id"_s;
    const QString csvSeen = u" for import: 2 prompts (csv), 0 with an id"_s;
    QTest::newRow("English, JSON, Add") << u"en"_s << u"collection.json"_s << collection << jsonSeen << false
                                        << QStringList({ u"Summarise"_s, u"润色"_s, u"翻译"_s });
    QTest::newRow("Chinese, CSV, Add") << u"zh"_s << u"表格.csv"_s << sheet << csvSeen << false
                                       << QStringList({ u"Editor, strict"_s, u"周报"_s, u"翻译"_s });
    QTest::newRow("English, CSV, Replace") << u"en"_s << u"sheet.csv"_s << sheet << csvSeen << true
                                           << QStringList({ u"Editor, strict"_s, u"周报"_s });
    QTest::newRow("Chinese, JSON, Replace") << u"zh"_s << u"合集.json"_s << collection << jsonSeen << true
                                            << QStringList({ u"Summarise"_s, u"润色"_s });
}

void TestImportFromWindow::droppedOntoTheWindow()
{
    QFETCH(QString, language);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, previewed);
    QFETCH(bool, replace);
    QFETCH(QStringList, titles);
    const QString file = m_files.filePath(fileName);
    QVERIFY(write(file, bytes));
    QProcess app;
    QProcess source;
    const auto stop = qScopeGuard([&] {
        for (QProcess *process : { &source, &app }) {
            process->kill();
            process->waitForFinished(5000);
        }
    });
    const QString window = startApp(app, language);
    QVERIFY2(!window.isEmpty(), qPrintable(u"Lumarquill did not come up: "_s + QString::fromUtf8(app.readAll())));

    source.setProcessEnvironment(environment());
    source.start(QStringLiteral(LUMARQUILL_DRAG_SOURCE), { file });
    QVERIFY2(source.waitForStarted(), qPrintable(source.errorString()));
    QString from;
    QTRY_VERIFY_WITH_TIMEOUT(!(from = x11({ u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Drag source$"_s })).isEmpty(), 30000);
    // Beside Lumarquill's window (1100 wide, centred), so the press lands on the source.
    x11({ u"windowmove"_s, u"--sync"_s, from, u"1200"_s, u"600"_s });
    x11({ u"windowactivate"_s, u"--sync"_s, from });

    // The press starts the drag; the pointer goes over Lumarquill until the source hears that the window would
    // take the drop, and the release drops it there.
    x11({ u"mousemove"_s, u"--window"_s, from, u"30"_s, u"40"_s });
    x11({ u"mousedown"_s, u"1"_s });
    QString heard;
    int wiggle = 0;
    QTRY_VERIFY2_WITH_TIMEOUT((x11({ u"mousemove"_s, u"--window"_s, window, QString::number(500 + ++wiggle % 8), u"400"_s }),
                                  heard += QString::fromUtf8(source.readAllStandardOutput()), heard.contains(u"taken\n"_s)),
        qPrintable(heard), 30000);
    x11({ u"mouseup"_s, u"1"_s });
    QTRY_VERIFY2_WITH_TIMEOUT(
        (heard += QString::fromUtf8(source.readAllStandardOutput()), heard.contains(u"dropped\n"_s)), qPrintable(heard), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(logText().contains(u"Previewing "_s + file + previewed), qPrintable(logText()), 30000);
    QCOMPARE(logText().count(u"Navigated to dialog:FileImportDialog"_s), 1);
    QCOMPARE(readAll(libraryFile()), seeded);
    // The focus is on Add; Replace is the button before it.
    x11({ u"windowactivate"_s, u"--sync"_s, window });
    if (replace)
        x11({ u"key"_s, u"shift+Tab"_s });
    x11({ u"key"_s, u"space"_s });
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(u"Popped from dialog:FileImportDialog"_s), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(titlesIn(readAll(libraryFile())).size(), titles.size(), 20000);
    QStringList after = titlesIn(readAll(libraryFile()));
    after.sort();
    QCOMPARE(after, titles);
}

QTEST_GUILESS_MAIN(TestImportFromWindow)
#include "tst_importfromwindow.moc"
