/*
 * Checks a logging service through what it leaves on disk and on the console. Each test builds a
 * LogService from a clock and a function returning the documents folder, calls init(), and then
 * compares the dated file under logs, the console lines, or both, with exact expected text. Fixed
 * clocks and a temporary folder per test make file names, time stamps and clean-up results
 * repeatable. Entries count only after init() has succeeded, and the old-file clean-up runs within
 * that same call, so several tests do no more than prepare a folder and call init().
 */
#include "consolecapture.h"
#include "filemode.h"
#include "services/logservice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumarquill;

namespace
{
// Nearly every expected string depends on this value: the date gives log_2024-03-09.txt and the
// time gives [2024-03-09 14:05:31]. The 250 ms are there to show that stamps stop at whole
// seconds. Changing the value means changing the literals in the tests too. As a namespace-scope
// constant it can be used in the clock lambdas without a capture.
const QDateTime fixedNow(QDate(2024, 3, 9), QTime(14, 5, 31, 250));

QString readAll(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as empty text, so a comparison with non-empty expected
    // content fails instead of crashing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Decoding as UTF-8 also fixes the encoding the service must write, which matters for the
    // accented and Chinese text used below.
    return QString::fromUtf8(file.readAll());
}

// Leaves an empty file behind, since clean-up is judged by file names here and not by content. The
// function has to return void because QVERIFY returns from it on failure; that return leaves
// touch() only, not the calling test.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
}

// Qt Test runs the private slots as test functions, and calls a slot ending in _data first to
// supply the rows for the slot of the same name. A new table needs both slots with matching names.
class TestLogService : public QObject
{
    Q_OBJECT

private slots:
    void writesEntriesInOrderAfterInitialisation();
    void errorEntry_data();
    void errorEntry();
    void appendsToTheDaysFile();
    void dropsEntriesBeforeInitialisation();
    void failedInitialisationReportsOnConsoleAndDropsEntries();
    void cleanUp_data();
    void cleanUp();
    void writeFailureGoesToConsole();
    void entriesStayOneLine_data();
    void entriesStayOneLine();
    void consoleLinesStayOneLine();
    void filesArePrivate_data();
    void filesArePrivate();
    void listingFailsPartWay_data();
    void listingFailsPartWay();
};

void TestLogService::writesEntriesInOrderAfterInitialisation()
{
    QTemporaryDir documents;
    ConsoleCapture console;
    // The second lambda captures documents by reference, so the temporary folder is declared
    // before the service and outlives it. The console capture also comes first, so that it is
    // already in place when init() runs.
    LogService log({[] { return fixedNow; }, [&] { return std::optional(documents.path()); }});
    log.init();
    QVERIFY(log.isInitialized());
    QCOMPARE(log.logFilePath(), documents.path() + QStringLiteral("/logs/log_2024-03-09.txt"));

    log.info(QStringLiteral("Application started"));
    log.warning(QStringLiteral("Careful"));
    log.debug(QStringLiteral("Détails 详细"));
    log.init(); // a second call changes nothing

    // Exact comparison covers several rules at once: init() writes its own line without a level,
    // entries follow in call order, each ends in a newline, and the second init() adds no further
    // line.
    QCOMPARE(readAll(log.logFilePath()),
             QStringLiteral("[2024-03-09 14:05:31] Logging service initialized\n"
                            "[2024-03-09 14:05:31] INFO: Application started\n"
                            "[2024-03-09 14:05:31] WARNING: Careful\n"
                            "[2024-03-09 14:05:31] DEBUG: Détails 详细\n"));
    QVERIFY(console.lines.isEmpty());
}

void TestLogService::errorEntry_data()
{
    // Column types must match the streamed values exactly, hence the std::optional wrappers in
    // each row. An absent value is an empty optional, which is distinct from an empty string.
    QTest::addColumn<std::optional<QString>>("err");
    QTest::addColumn<std::optional<QString>>("trace");
    QTest::addColumn<QString>("expected");

    const QString head = QStringLiteral("[2024-03-09 14:05:31] ERROR: Error downloading update");
    // With neither detail given, the entry is just the head line: no empty "Error:" or "Stack
    // trace:" heading may appear.
    QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>() << head + u'\n';
    QTest::newRow("error only") << std::optional(QStringLiteral("timeout")) << std::optional<QString>()
                                << head + QStringLiteral("\nError: timeout\n");
    QTest::newRow("trace only") << std::optional<QString>() << std::optional(QStringLiteral("#0 a\n#1 b"))
                                << head + QStringLiteral("\nStack trace:\n#0 a\n#1 b\n");
    QTest::newRow("both") << std::optional(QStringLiteral("timeout")) << std::optional(QStringLiteral("#0 a"))
                          << head + QStringLiteral("\nError: timeout\nStack trace:\n#0 a\n");
}

void TestLogService::errorEntry()
{
    QFETCH(std::optional<QString>, err);
    QFETCH(std::optional<QString>, trace);
    QFETCH(QString, expected);

    QTemporaryDir documents;
    LogService log({[] { return fixedNow; }, [&] { return std::optional(documents.path()); }});
    log.init();
    log.error(QStringLiteral("Error downloading update"), err, trace);
    const QString content = readAll(log.logFilePath());
    // Cuts off the initialisation line by starting just after the first newline, so that the rows
    // describe the error entry alone. Without any newline, indexOf gives -1 and the whole content
    // is compared.
    QCOMPARE(content.mid(content.indexOf(u'\n') + 1), expected);
}

void TestLogService::appendsToTheDaysFile()
{
    QTemporaryDir documents;
    for (int start = 0; start < 2; ++start) {
        // A new service per pass stands for a new start of the program on the same day. The second
        // one finds the file already there and must add to it, so the initialisation line is
        // expected twice and "run 0" must survive.
        LogService log({[] { return fixedNow; }, [&] { return std::optional(documents.path()); }});
        log.init();
        log.info(QStringLiteral("run %1").arg(start));
    }
    QCOMPARE(readAll(documents.path() + QStringLiteral("/logs/log_2024-03-09.txt")),
             QStringLiteral("[2024-03-09 14:05:31] Logging service initialized\n"
                            "[2024-03-09 14:05:31] INFO: run 0\n"
                            "[2024-03-09 14:05:31] Logging service initialized\n"
                            "[2024-03-09 14:05:31] INFO: run 1\n"));
}

void TestLogService::dropsEntriesBeforeInitialisation()
{
    QTemporaryDir documents;
    ConsoleCapture console;
    LogService log({[] { return fixedNow; }, [&] { return std::optional(documents.path()); }});
    log.info(QStringLiteral("too early"));
    // All three texts are given so that the multi-line path of error() is covered as well. Early
    // entries are neither kept for later nor reported on the console.
    log.error(QStringLiteral("too early"), QStringLiteral("e"), QStringLiteral("t"));
    log.init();
    QVERIFY(!readAll(log.logFilePath()).contains(QStringLiteral("too early")));
    QVERIFY(console.lines.isEmpty());
}

void TestLogService::failedInitialisationReportsOnConsoleAndDropsEntries()
{
    {
        ConsoleCapture console;
        // An empty optional means that no documents folder could be found, the first of two ways
        // in which init() can fail.
        LogService log({[] { return fixedNow; }, [] { return std::optional<QString>(); }});
        log.init();
        log.info(QStringLiteral("dropped"));
        QVERIFY(!log.isInitialized());
        // Exactly one line: the failed init() reports itself, while the info() after it is dropped
        // without a second message.
        QCOMPARE(console.lines.size(), 1);
        QVERIFY(console.lines.first().startsWith(QStringLiteral("Failed to initialize logging service: ")));
    }
    {
        // The documents "folder" is a file, so the log folder cannot be created.
        QTemporaryDir root;
        const QString blocker = root.filePath(QStringLiteral("Documents"));
        touch(blocker);
        ConsoleCapture console;
        LogService log({[] { return fixedNow; }, [&] { return std::optional(blocker); }});
        log.init();
        log.info(QStringLiteral("dropped"));
        QVERIFY(!log.isInitialized());
        QCOMPARE(console.lines.size(), 1);
        QVERIFY(console.lines.first().startsWith(QStringLiteral("Failed to initialize logging service: ")));
        // Nothing may have been created next to the blocking file: the folder still lists only
        // "Documents".
        QCOMPARE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("Documents")});
    }
}

void TestLogService::cleanUp_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("unparsable");

    // Two neighbouring days around the limit, so that a row shows both what goes and what stays.
    const QStringList marchFiles{QStringLiteral("log_2024-03-03.txt"), QStringLiteral("log_2024-03-04.txt")};
    // The rows fit a limit of now minus seven days, compared with midnight of the date in the
    // name. At 15:00 on 10 March the limit is 3 March 15:00: the 3 March file counts as 00:00 and
    // goes, the 4 March file stays.
    QTest::newRow("15:00 on 10 March deletes 3 March only")
        << QDateTime(QDate(2024, 3, 10), QTime(15, 0)) << marchFiles
        << QStringList{QStringLiteral("log_2024-03-03.txt")} << QStringList{};
    // Here the limit is exactly 3 March 00:00, equal to the file's date. Equal isn't older, so the
    // file stays; the next row moves the limit by 1 ms and the file goes.
    QTest::newRow("midnight on 10 March keeps 3 March")
        << QDateTime(QDate(2024, 3, 10), QTime(0, 0, 0, 0)) << marchFiles << QStringList{} << QStringList{};
    QTest::newRow("one millisecond past midnight deletes 3 March")
        << QDateTime(QDate(2024, 3, 10), QTime(0, 0, 0, 1)) << marchFiles
        << QStringList{QStringLiteral("log_2024-03-03.txt")} << QStringList{};
    QTest::newRow("future dates stay")
        << QDateTime(QDate(2024, 3, 10), QTime(15, 0)) << QStringList{QStringLiteral("log_2099-01-01.txt")}
        << QStringList{} << QStringList{};
    QTest::newRow("unparsable names are reported and stay")
        << QDateTime(QDate(2024, 3, 10), QTime(15, 0))
        << QStringList{QStringLiteral("log_.txt"), QStringLiteral("log_notes.txt")} << QStringList{}
        << QStringList{QStringLiteral("log_.txt"), QStringLiteral("log_notes.txt")};
    // Matching is case-sensitive and needs both the log_ prefix and the .txt ending. Names that
    // miss either one must not even cause a "could not parse" line.
    QTest::newRow("other names are left alone silently")
        << QDateTime(QDate(2024, 3, 10), QTime(15, 0))
        << QStringList{QStringLiteral("log_2024-03-01.log"), QStringLiteral("LOG_2024-03-01.txt"),
                       QStringLiteral("app.txt"), QStringLiteral("log_2024-03-01.TXT")}
        << QStringList{} << QStringList{};
}

void TestLogService::cleanUp()
{
    QFETCH(QDateTime, now);
    QFETCH(QStringList, files);
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, unparsable);

    QTemporaryDir documents;
    const QString folder = documents.path() + QStringLiteral("/logs");
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : files)
        touch(folder + u'/' + name);
    // A sub-folder named like an old log file is never touched.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/log_2000-01-01.txt")));

    ConsoleCapture console;
    LogService log({[&] { return now; }, [&] { return std::optional(documents.path()); }});
    log.init();

    // Deletions are reported with the full path, unparsable names with the bare name. As the whole
    // list is compared, any extra line, such as one about the sub-folder, fails the test.
    QStringList expectedLines;
    for (const QString &name : deleted)
        expectedLines << QStringLiteral("Deleted old log file: ") + folder + u'/' + name;
    for (const QString &name : unparsable)
        expectedLines << QStringLiteral("Could not parse date from log file: ") + name;
    QStringList lines = console.lines;
    // The order in which a folder is listed isn't fixed, so both lists are sorted before they are
    // compared.
    lines.sort();
    expectedLines.sort();
    QCOMPARE(lines, expectedLines);

    for (const QString &name : files)
        QCOMPARE(QFile::exists(folder + u'/' + name), !deleted.contains(name));
    QVERIFY(QFileInfo(folder + QStringLiteral("/log_2000-01-01.txt")).isDir());
}

void TestLogService::writeFailureGoesToConsole()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    // Today's log file is a link to a device that refuses every write.
    QTemporaryDir documents;
    QVERIFY(QDir().mkpath(documents.path() + QStringLiteral("/logs")));
    // The link carries today's name, so the service opens it as its log file and clean-up has no
    // reason to remove it. On /dev/full opening succeeds and writing fails with "no space left",
    // which separates a write failure from a failed initialisation.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), documents.path() + QStringLiteral("/logs/log_2024-03-09.txt")));
    ConsoleCapture console;
    LogService log({[] { return fixedNow; }, [&] { return std::optional(documents.path()); }});
    log.init();
    QVERIFY(log.isInitialized());
    log.info(QStringLiteral("lost"));
    // One line for the initialisation entry and one for "lost". A failed write doesn't undo the
    // initialised state, so each later entry tries again and reports again.
    QCOMPARE(console.lines.size(), 2);
    for (const QString &line : console.lines)
        QVERIFY2(line.startsWith(QStringLiteral("Failed to write to log file: ")), qPrintable(line));
}

void TestLogService::entriesStayOneLine_data()
{
    QTest::addColumn<QString>("level"); // info, warning, debug or error
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<QString>>("err");
    QTest::addColumn<std::optional<QString>>("trace");
    QTest::addColumn<QString>("expected"); // the file's content after the initialisation line

    const QString stamp = QStringLiteral("[2024-03-09 14:05:31] ");
    // If the newline were written as it is, the second half would look just like a genuine entry.
    // The expected text holds a backslash and the letter n instead.
    const QString forged = QStringLiteral("Saved prompt: x\n[2024-03-09 14:05:31] INFO: Application started");
    const QString forgedEscaped = QStringLiteral("Saved prompt: x\\n[2024-03-09 14:05:31] INFO: Application started");
    const std::optional<QString> none;
    QTest::newRow("info: forged entry") << QStringLiteral("info") << forged << none << none
                                        << stamp + QStringLiteral("INFO: ") + forgedEscaped + u'\n';
    QTest::newRow("warning: carriage return") << QStringLiteral("warning") << QStringLiteral("half\rway") << none << none
                                              << stamp + QStringLiteral("WARNING: half\\rway\n");
    QTest::newRow("debug: terminal sequence") << QStringLiteral("debug") << QStringLiteral("Latest version from URL: \x1b[2J1.0.0") << none << none
                                              << stamp + QStringLiteral("DEBUG: Latest version from URL: \\x1b[2J1.0.0\n");
    QTest::newRow("info: line separator") << QStringLiteral("info") << QStringLiteral("a\u2028b") << none << none
                                          << stamp + QStringLiteral("INFO: a\\u2028b\n");
    // The error entry keeps its own lines; what the texts bring in is escaped.
    QTest::newRow("error: every part") << QStringLiteral("error") << QStringLiteral("Error downloading update\nfake")
                                       << std::optional(QStringLiteral("Could not create /tmp/a\nb: denied\r"))
                                       << std::optional(QStringLiteral("  at HttpsFetch::get (https://h/\x1b[0m)\n  at UpdateService::downloadAndInstall"))
                                       << stamp
            + QStringLiteral("ERROR: Error downloading update\\nfake\nError: Could not create /tmp/a\\nb: denied\\r\nStack trace:\n"
                             "  at HttpsFetch::get (https://h/\\x1b[0m)\n  at UpdateService::downloadAndInstall\n");
}

void TestLogService::entriesStayOneLine()
{
    QFETCH(QString, level);
    QFETCH(QString, message);
    QFETCH(std::optional<QString>, err);
    QFETCH(std::optional<QString>, trace);
    QFETCH(QString, expected);

    QTemporaryDir documents;
    LogService log({[] { return fixedNow; }, [&] { return std::optional(documents.path()); }});
    log.init();
    if (level == QStringLiteral("info"))
        log.info(message);
    else if (level == QStringLiteral("warning"))
        log.warning(message);
    else if (level == QStringLiteral("debug"))
        log.debug(message);
    else
        log.error(message, err, trace);
    const QString content = readAll(log.logFilePath());
    QCOMPARE(content.mid(content.indexOf(u'\n') + 1), expected);
}

void TestLogService::consoleLinesStayOneLine()
{
#ifdef Q_OS_WIN
    QSKIP("Windows file names cannot hold control characters");
#endif
    // A file name is whatever someone put in the folder; on the console it must stay one harmless line.
    QTemporaryDir documents;
    const QString folder = documents.path() + QStringLiteral("/logs");
    QVERIFY(QDir().mkpath(folder));
    // Both names have the log_ prefix and .txt ending, so clean-up considers them, but neither
    // holds a plain date. The second would be old enough to delete were it not for the carriage
    // return.
    touch(folder + QStringLiteral("/log_\n\x1b[2J.txt"));
    touch(folder + QStringLiteral("/log_2024-01-01\r.txt"));

    ConsoleCapture console;
    LogService log({[] { return fixedNow; }, [&] { return std::optional(documents.path()); }});
    log.init();

    QStringList lines = console.lines;
    lines.sort();
    // Sorted order puts the digit 2 before the backslash, so the dated name comes first. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(lines, (QStringList {QStringLiteral("Could not parse date from log file: log_2024-01-01\\r.txt"),
                                  QStringLiteral("Could not parse date from log file: log_\\n\\x1b[2J.txt")}));
}

void TestLogService::filesArePrivate_data()
{
    QTest::addColumn<bool>("alreadyThere"); // the folder and the day's file, with the modes an older version left

    QTest::newRow("made now") << false;
    QTest::newRow("made earlier, readable by all") << true;
}

void TestLogService::filesArePrivate()
{
    SKIP_WITHOUT_UNIX_MODES();
    QFETCH(bool, alreadyThere);

    QTemporaryDir documents;
    // QTemporaryDir makes its folder private to the user. Widening it to 0755 first lets the last
    // check notice a service that tightens the parent folder as well.
    QVERIFY(setFileMode(documents.path(), 0755));
    const QString folder = documents.path() + QStringLiteral("/logs");
    const QString file = folder + QStringLiteral("/log_2024-03-09.txt");
    if (alreadyThere) {
        QVERIFY(QDir().mkpath(folder));
        touch(file);
        // Set explicitly, so that the starting modes don't depend on the umask of the test run.
        QVERIFY(setFileMode(folder, 0755) && setFileMode(file, 0644));
    }

    LogService log({[] { return fixedNow; }, [&] { return std::optional(documents.path()); }});
    log.init();
    QVERIFY(log.isInitialized());

    // Both rows expect the same result, so init() must also tighten a folder and file that already
    // exist, not merely create new ones with narrow modes.
    QCOMPARE(fileMode(folder), 0700);
    QCOMPARE(fileMode(file), 0600);
    QCOMPARE(fileMode(documents.path()), 0755); // the documents folder is the user's, not ours
}

void TestLogService::listingFailsPartWay_data()
{
    // The number is compared with the step passed to the service's third constructor argument, a
    // function that returns an error code to make the listing fail at that point.
    QTest::addColumn<int>("failingStep"); // 0: opening the listing; n: after the n-th entry
    QTest::addColumn<int>("deletedBefore"); // old files deleted before the failure

    QTest::newRow("opening the folder") << 0 << 0;
    QTest::newRow("after the first entry") << 1 << 1;
    QTest::newRow("after the second entry") << 2 << 2;
}

void TestLogService::listingFailsPartWay()
{
    QFETCH(int, failingStep);
    QFETCH(int, deletedBefore);

    QTemporaryDir documents;
    const QString folder = documents.path() + QStringLiteral("/logs");
    QVERIFY(QDir().mkpath(folder));
    // All three are far older than a week before fixedNow, and the test puts nothing else in the
    // folder, so each entry listed before the failure means one deletion.
    const QStringList old {QStringLiteral("log_2024-01-01.txt"), QStringLiteral("log_2024-01-02.txt"), QStringLiteral("log_2024-01-03.txt")};
    for (const QString &name : old)
        touch(folder + u'/' + name);

    ConsoleCapture console;
    const std::error_code failure = std::make_error_code(std::errc::io_error);
    LogService log({[] { return fixedNow; }, [&] { return std::optional(documents.path()); },
                    [&](int step) { return step == failingStep ? failure : std::error_code(); }});
    log.init();

    // The clean-up stops with its console line where the listing failed; start-up goes on.
    QCOMPARE(console.lines.size(), deletedBefore + 1);
    for (int i = 0; i < deletedBefore; ++i)
        QVERIFY2(console.lines[i].startsWith(QStringLiteral("Deleted old log file: ")), qPrintable(console.lines[i]));
    // The expected text is built from the same error code because the wording of system messages
    // differs between platforms.
    QCOMPARE(console.lines.last(), QStringLiteral("Error during log cleanup: ") + QString::fromStdString(failure.message()));
    qsizetype remaining = 0;
    // Counts the survivors, with true adding 1, rather than naming them, because which file is
    // listed first isn't fixed.
    for (const QString &name : old)
        remaining += QFile::exists(folder + u'/' + name);
    QCOMPARE(remaining, old.size() - deletedBefore);
    QVERIFY(log.isInitialized());
    log.info(QStringLiteral("Application started"));
    QCOMPARE(readAll(log.logFilePath()),
             QStringLiteral("[2024-03-09 14:05:31] Logging service initialized\n[2024-03-09 14:05:31] INFO: Application started\n"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLogService)
#include "tst_logservice.moc"
