// Saves that fail: the library stays unsaved and is written once writing works again (after a change, on the
// retry timer, at quit), the person hears of it once per streak, and the last good file is never damaged.
// A real full disk comes from a file-size limit in a child process; a read-only folder or file from the file
// layer's seam, since the tests may run as root.
#include "filemode.h"
#include "storetesthelpers.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace storetest;

namespace
{
// Set by fullDisk() for the process it starts, read by main(). A value that is not empty turns the
// program into the child and is also its home folder. Both uses are in Unix-only code, hence
// maybe_unused.
[[maybe_unused]] const char *childVariable = "LUMARQUILL_SAVEFAILURES_HOME";
// Read only when the home variable is set. runChild() compares it with "retry" and "quit while
// full"; any other text, even none, behaves as "quit after room".
[[maybe_unused]] const char *childModeVariable = "LUMARQUILL_SAVEFAILURES_MODE";

// The order matters: the tests address b2 as expected[1] and c3 as expected[2], and "dev" has to
// stay a tag in use here for the toggleTag() step.
QList<Prompt> library()
{
    return {makePrompt(QStringLiteral("a1"), QStringLiteral("写作助手"), {QStringLiteral("写作")}, true),
            makePrompt(QStringLiteral("b2"), QStringLiteral("Code review"), {QStringLiteral("dev")}),
            makePrompt(QStringLiteral("c3"), QStringLiteral("Summary"))};
}

// Added to library() by the tests. The store puts a new prompt last, so the expected file is
// library() with this one appended.
Prompt edit()
{
    return makePrompt(QStringLiteral("new"), QStringLiteral("The edit that must not be lost"));
}

// Keeps the order of the entries, so first() and last() of the result can be read as the earlier
// and the later log entry.
QStringList entriesStartingWith(const QStringList &entries, const QString &start)
{
    QStringList found;
    for (const QString &entry : entries) {
        if (entry.startsWith(start))
            found.append(entry);
    }
    return found;
}

// Plain names, not paths. Hidden and system entries are listed too, so a temporary file left
// behind under a dotted name would show up in the comparisons.
QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// --- The child process that meets a real full disk ---------------------------------------------------------

class ChildFolders : public KnownFolders
{
public:
    explicit ChildFolders(QString home)
        : m_home(std::move(home))
    {
    }
    // fullDisk() spells out the prompt file's path below this folder, so the two have to change
    // together.
    std::optional<QString> applicationSupport() const override { return m_home + QStringLiteral("/support"); }
    // The log goes here, away from the library; the parent gathers every file below it to read
    // what was logged.
    std::optional<QString> documents() const override { return m_home + QStringLiteral("/Documents"); }
    std::optional<QString> downloads() const override { return std::nullopt; }
    std::optional<QString> temp() const override { return std::nullopt; }

private:
    QString m_home;
};

#ifdef Q_OS_UNIX
// The limit holds for each file, not for their sum. The edit's text alone is 64 * 1024 = 65536
// bytes, four times these 16384, so a file with it in can never be completed.
constexpr rlim_t fileSizeLimit = 16 * 1024; // above the log file and the small library, below the edit

// Moves the soft limit alone. A process without privileges can lower its hard limit but not raise
// it again, so touching that would make "room again" impossible.
void limitFileSize(bool on)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Switching off goes back up to the hard limit, the most the process may give itself.
    limit.rlim_cur = on ? fileSizeLimit : limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// One line per event. Stdout is a pipe here and so buffered: without the flush the line would stay
// in the child while it blocks in awaitParent(), and both sides would wait.
void say(const QByteArray &line)
{
    std::fputs(QByteArray(line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// Waits for the parent's word on stdin (the UI thread may block here: nothing else is under way).
void awaitParent()
{
    char line[64];
    // Null means that the parent closed the pipe or is gone. The child then ends with a code other
    // than the 0 the parent checks for, rather than going on alone.
    if (!std::fgets(line, sizeof line, stdin))
        std::exit(3);
}

// Modes: "retry" (the disk gets room, the retry timer saves), "quit after room" (the disk gets room, the
// window closes before the retry) and "quit while full" (the window closes while the disk is still full).
int runChild(int argc, char **argv, const QString &home, const QString &mode)
{
    QCoreApplication application(argc, argv);
    // Writes beyond the limit fail with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The log and the store hold pointers or references to this object, so it is declared before
    // them and destroyed after them.
    ChildFolders folders(home);
    LogService log({[] { return QDateTime::currentDateTime(); }, [&folders] { return folders.documents(); }});
    log.init();
    PromptStore::Dependencies dependencies;
    dependencies.log = &log;
    dependencies.folders = &folders;
    dependencies.saveDelay = std::chrono::milliseconds(1);
    // An hour is far longer than the test runs, so in the two quit modes a write after the first
    // failure can only come from closing the store.
    dependencies.retryDelay = mode == QStringLiteral("retry") ? std::chrono::milliseconds(20) : std::chrono::hours(1);
    auto store = std::make_unique<PromptStore>(dependencies);

    // Called straight from the store's signal, in the same thread. While it blocks in
    // awaitParent() nothing is written, which lets the parent look at the files at a standstill.
    // The parent answers once, so a second notice would find no word waiting.
    QObject::connect(store.get(), &PromptStore::savingFailed, &application, [&](const QString &reason, const QString &path) {
        say("failed " + reason.toUtf8() + " | " + path.toUtf8());
        awaitParent();
        if (mode != QStringLiteral("quit while full"))
            limitFileSize(false);
        if (mode != QStringLiteral("retry")) {
            // Closing the window, once the store has finished telling of this save.
            QTimer::singleShot(0, &application, [&] {
                // Destroying the store here, in a later turn of the event loop, and not in the
                // slot above, keeps it alive until its own signal has returned. With the limit
                // still on, the save at closing fails as well.
                store.reset();
                say("closed");
                QCoreApplication::quit();
            });
        }
    });
    QObject::connect(store.get(), &PromptStore::savingRecovered, &application, [&] {
        say("recovered");
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
    });
    // Runs once exec() has started, so that a quit() following from it finds a running loop to
    // end.
    QTimer::singleShot(0, &application, [&] {
        // The library is loaded before the limit is set, so the one thing that meets the limit is
        // the save that addPrompt() brings about.
        QCoro::waitFor(store->load());
        limitFileSize(true);
        store->addPrompt(Prompt(QStringLiteral("big"), QStringLiteral("Too big for the disk"), QString(u'x').repeated(64 * 1024), {},
                                stamp(2024, 3, 5, 14, 7, 9), std::nullopt, false));
    });
    const int code = QCoreApplication::exec();
    // Closes the store in "retry" mode, while the log and the folders still exist. In the quit
    // modes it is already gone and this does nothing.
    store.reset();
    return code;
}
#endif
}

// Holds no state of its own: each test builds its own fixture or temporary folder, so the tests
// can run singly and in any order. Qt Test pairs a slot with the one of the same name ending in
// _data and runs it once per row.
class TestSaveFailures : public QObject
{
    Q_OBJECT

private slots:
    void editSurvivesUntilWritingWorks_data();
    void editSurvivesUntilWritingWorks();
    void quitWhileWritingFailsIsReported();
    void unreadableFileWarningWaitsForTheWrite();
    void fullDisk_data();
    void fullDisk();
    void aFileSystemWithoutUnixModesStillSaves();
};

void TestSaveFailures::editSurvivesUntilWritingWorks_data()
{
    // Handed to the fixture's disk as the error to fail with, then expected unchanged in the
    // signal and in the log entry.
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("recovery"); // what writes the edit once the disk takes it: "change", "retry" or "quit"

    QTest::newRow("read-only folder, next change") << QStringLiteral("Permission denied") << QStringLiteral("change");
    QTest::newRow("read-only file, retry timer") << QStringLiteral("Existing file is not writable") << QStringLiteral("retry");
    QTest::newRow("full disk, quit") << QStringLiteral("No space left on device") << QStringLiteral("quit");
}

// Walks one streak from its first failure to the write that ends it, then starts a second one
// where the store is still open. Both spies are attached after load(), so they count only what the
// test causes.
void TestSaveFailures::editSurvivesUntilWritingWorks()
{
    QFETCH(QString, reason);
    QFETCH(QString, recovery);

    StoreFixture fixture;
    if (recovery == QStringLiteral("retry"))
        fixture.retryDelay = std::chrono::milliseconds(30);
    // The retry delay is one of the dependencies a PromptStore is constructed with, so it is set
    // before the store is made anew.
    fixture.recreate();
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(library())));
    fixture.load();
    QSignalSpy failed(fixture.store.get(), &PromptStore::savingFailed);
    QSignalSpy recovered(fixture.store.get(), &PromptStore::savingRecovered);

    fixture.disk.fail(reason);
    fixture.store->addPrompt(edit());
    QVERIFY(failed.wait(2000));
    QCOMPARE(failed.first(), (QVariantList{reason, fixture.promptFile()}));
    QVERIFY(fixture.store->hasUnsavedChanges());
    // Three from the file and the edit: memory is ahead of the disk, which still holds three.
    QCOMPARE(fixture.store->prompts().size(), 4);
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(library()));

    // More changes and more failed saves in the same streak: no second notice, no second log entry.
    fixture.store->toggleFavorite(QStringLiteral("b2"));
    static_cast<void>(fixture.store->save());
    // The first save and at least two more must have been refused before the signals are counted.
    // Without this wait the count of one could pass simply because the later saves had not run
    // yet.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.disk.refusedWrites() >= 3, 2000);
    QCOMPARE(failed.size(), 1);
    const QStringList errors = entriesStartingWith(fixture.logEntries(), QStringLiteral("ERROR: "));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(fixture.promptFile()) && errors.first().contains(QStringLiteral("Error: ") + reason),
             qPrintable(errors.first()));

    fixture.disk.heal();
    if (recovery == QStringLiteral("change")) {
        fixture.store->toggleTag(QStringLiteral("dev")); // the view state is no change of the library
        // Time for a wrongly scheduled save to happen. The disk works again, so any save in these
        // 100 ms, one by the retry timer included, would show as a recovery.
        QTest::qWait(100);
        QCOMPARE(recovered.size(), 0);
        fixture.store->toggleFavorite(QStringLiteral("c3"));
        QVERIFY(recovered.wait(2000));
    } else if (recovery == QStringLiteral("retry")) {
        // Nothing is changed after heal(), so only the timer can bring this signal.
        QVERIFY(recovered.wait(2000));
    } else {
        // Leaves fixture.store empty, which is why the checks on the store below are conditional.
        fixture.drop();
    }

    // b2 became a favorite during the streak in every row, c3 only in the "change" row. Comparing
    // whole files shows that the changes made while saving failed arrived together with the edit.
    QList<Prompt> expected = library();
    expected[1] = expected[1].copyWith({.favorite = true});
    if (recovery == QStringLiteral("change"))
        expected[2] = expected[2].copyWith({.favorite = true});
    expected.append(edit());
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(expected));
    if (fixture.store) {
        QVERIFY(!fixture.store->hasUnsavedChanges());
        QCOMPARE(recovered.first(), QVariantList{fixture.promptFile()});
        QCOMPARE(fixture.logEntries().last(), QStringLiteral("INFO: The prompt library is saved again to ") + fixture.promptFile());
        // A new failure later is a new streak, told again.
        fixture.disk.fail(reason);
        fixture.store->removePrompt(QStringLiteral("a1"));
        QVERIFY(failed.wait(2000));
        // One notice for each of the two streaks; the recovery in between is what allowed the
        // second.
        QCOMPARE(failed.size(), 2);
    }
}

void TestSaveFailures::quitWhileWritingFailsIsReported()
{
    StoreFixture fixture;
    QVERIFY(writeBytes(fixture.promptFile(), promptdocument::encode(library())));
    fixture.load();
    fixture.disk.fail(QStringLiteral("Permission denied"));
    fixture.store->addPrompt(edit());
    // Lets the scheduled save run and fail before the store is closed. Otherwise closing could
    // meet the first failure, and the two log entries expected below would not both appear.
    fixture.settle();
    fixture.drop();

    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(library()));
    const QStringList errors = entriesStartingWith(fixture.logEntries(), QStringLiteral("ERROR: "));
    QCOMPARE(errors.size(), 2); // the streak's and the one at closing
    QVERIFY2(errors.last().startsWith(QStringLiteral("ERROR: The prompt library could not be saved to %1 before closing").arg(fixture.promptFile())),
             qPrintable(errors.last()));
    QVERIFY(errors.last().contains(QStringLiteral("Error: Permission denied")));
}

void TestSaveFailures::unreadableFileWarningWaitsForTheWrite()
{
    StoreFixture fixture;
    // chopped(1) takes off the closing bracket of the array, and the added text brings a fourth
    // entry and a new bracket. The result is still valid JSON, but one entry has no id, so the
    // file can be read only in part.
    const QByteArray unreadable = promptdocument::encode(library()).chopped(1) + R"(,{"title":"no id"}])";
    QVERIFY(writeBytes(fixture.promptFile(), unreadable));
    fixture.load();
    const QString folder = QFileInfo(fixture.promptFile()).path();
    // The name contains the time, so it can be written out only because the fixture's clock stands
    // still.
    const QString aside = fixture.historyFolder() + QStringLiteral("/prompts.unreadable-2024-03-09T14-05-31.123456Z.json");

    fixture.disk.fail(QStringLiteral("No space left on device"));
    fixture.store->addPrompt(edit());
    // This spy hears of failed saves as well as successful ones; the same wait is used again after
    // heal().
    QVERIFY(fixture.saves->wait(2000));
    QCOMPARE(readBytes(aside), unreadable);
    QCOMPARE(readBytes(fixture.promptFile()), unreadable); // still in place: no moment without either file
    QStringList warnings = entriesStartingWith(fixture.logEntries(), QStringLiteral("WARNING: "));
    QCOMPARE(warnings, QStringList{QStringLiteral("WARNING: The prompt file could not be read completely, so it was kept as %1; "
                                                  "the prompts in memory are not saved yet")
                                       .arg(aside)});

    fixture.disk.heal();
    fixture.store->toggleFavorite(QStringLiteral("a1"));
    QVERIFY(fixture.saves->wait(2000));
    warnings = entriesStartingWith(fixture.logEntries(), QStringLiteral("WARNING: "));
    // The first warning said that the prompts were not saved yet; the second follows the write
    // that worked and names the file they went to.
    QCOMPARE(warnings.size(), 2);
    QCOMPARE(warnings.last(), QStringLiteral("WARNING: The prompt file could not be read completely, so it was kept as %1; the prompts in "
                                             "memory are saved to %2")
                                  .arg(aside, fixture.promptFile()));
    QCOMPARE(filesIn(folder), QStringList{QStringLiteral("prompts.json")});
    // Two saves were tried, yet there is one copy: the second attempt did not put the file aside
    // again.
    QCOMPARE(filesIn(fixture.historyFolder()), QStringList{QFileInfo(aside).fileName()});
    QCOMPARE(readBytes(aside), unreadable);
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
}

void TestSaveFailures::aFileSystemWithoutUnixModesStillSaves()
{
    // A mode that cannot be set is no failed save: the library is written, and the log says once that others
    // may read it.
    SKIP_WITHOUT_UNIX_MODES();
    StoreFixture fixture;
    // Owner read and write (4 + 2 = 6), group read (4) and others read (4): the 0644 that the file
    // is checked for below.
    fixture.disk.withoutUnixModes(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    fixture.load();
    QSignalSpy failed(fixture.store.get(), &PromptStore::savingFailed);
    fixture.store->addPrompt(makePrompt(QStringLiteral("a"), QStringLiteral("First")));
    // Settling after each prompt makes two separate saves. With a single save, finding the warning
    // once would not show that it is not repeated.
    fixture.settle();
    fixture.store->addPrompt(makePrompt(QStringLiteral("b"), QStringLiteral("Second")));
    fixture.settle();

    QCOMPARE(failed.size(), 0);
    QVERIFY(!fixture.store->hasUnsavedChanges());
    QCOMPARE(readBytes(fixture.promptFile()), promptdocument::encode(fixture.store->prompts()));
    QCOMPARE(fileMode(fixture.promptFile()), 0644);
    const QString warning = QStringLiteral("WARNING: The prompt file ") + fixture.promptFile()
        + QStringLiteral(" is on a file system that does not keep Unix file modes; it is saved, but other users of this computer may be "
                         "able to read it");
    QCOMPARE(fixture.logEntries().count(warning), 1);
}

void TestSaveFailures::fullDisk_data()
{
    // Both quit rows end with the child saying "closed", so editSaved, checked against the file
    // and the log, is what tells them apart.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("editSaved");

    QTest::newRow("room again, the retry saves") << QStringLiteral("retry") << true;
    QTest::newRow("room again, closing saves") << QStringLiteral("quit after room") << true;
    QTest::newRow("closing while full") << QStringLiteral("quit while full") << false;
}

void TestSaveFailures::fullDisk()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, mode);
    QFETCH(bool, editSaved);

    QTemporaryDir home;
    const QString file = home.path() + QStringLiteral("/support/lumarquill/prompts.json");
    const QByteArray good = promptdocument::encode(library());
    QVERIFY(writeBytes(file, good));

    // Declared after the temporary folder, so it is destroyed first: if a check fails early, the
    // child is killed before its home is removed.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), home.path());
    environment.insert(QString::fromLatin1(childModeVariable), mode);
    child.setProcessEnvironment(environment);
    // Starts this same test program; the variables above make its main() take the child's way.
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted(10000));
    QVERIFY2(child.waitForReadyRead(30000), child.readAllStandardError().constData());
    const QByteArray failure = child.readLine().trimmed();
    // The system's text for EFBIG. It arrives as an ordinary write error because the child ignores
    // SIGXFSZ.
    QCOMPARE(failure, "failed File too large | " + file.toUtf8());

    // While the disk is full the last good file stays as it was, and no partial file is left beside it.
    QCOMPARE(readBytes(file), good);
    QCOMPARE(filesIn(QFileInfo(file).path()), QStringList{QStringLiteral("prompts.json")});

    child.write("go\n");
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // All that the child said after its first line. The exact comparison also rules out a second
    // "failed" line.
    const QByteArray said = child.readAllStandardOutput().trimmed();
    QCOMPARE(said, mode == QStringLiteral("retry") ? QByteArray("recovered") : QByteArray("closed"));

    const QByteArray after = readBytes(file);
    // Looked for in the raw bytes, so this depends on the encoder writing no space after the
    // colon.
    QCOMPARE(after.contains("\"id\":\"big\""), editSaved);
    if (!editSaved)
        QCOMPARE(after, good);
    QString logText;
    QDirIterator logs(home.path() + QStringLiteral("/Documents"), QDir::Files, QDirIterator::Subdirectories);
    while (logs.hasNext())
        logText += QString::fromUtf8(readBytes(logs.next()));
    // The "; " right after the path picks out the streak's entry: the one at closing goes on with
    // " before closing" there and is not counted.
    QCOMPARE(logText.count(QStringLiteral("ERROR: The prompt library could not be saved to ") + file + QStringLiteral("; ")), 1);
    QCOMPARE(logText.contains(QStringLiteral("before closing; its latest changes are lost")), !editSaved);
#else
    QSKIP("needs a file-size limit");
#endif
}

int main(int argc, char **argv)
{
#ifdef Q_OS_UNIX
    // Decided before any application object exists, since runChild() makes its own and a process
    // may have only one.
    const QString childHome = qEnvironmentVariable(childVariable);
    if (!childHome.isEmpty())
        return runChild(argc, argv, childHome, qEnvironmentVariable(childModeVariable));
#endif
    QCoreApplication application(argc, argv);
    TestSaveFailures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savefailures.moc"
