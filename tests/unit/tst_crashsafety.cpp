// A process that saves the library over and over is killed (SIGKILL) at random moments; whatever moment it
// dies at, the prompt file must load completely afterwards. Started on a file it cannot read completely, it
// is killed while keeping that file aside and saving: no prompt of either may be lost.
#include "storetesthelpers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <cstdio>

using namespace storetest;

namespace
{
const char *childVariable = "LUMARQUILL_CRASHSAFETY_FOLDER";
constexpr int basePrompts = 1500;

// Every prompt's content follows from its id, so a torn or mixed-up file shows.
QString contentFor(const QString &id)
{
    return QStringLiteral("Prompt %1 — 提示词内容 ").arg(id).repeated(12);
}

Prompt promptFor(const QString &id)
{
    return Prompt(id, QStringLiteral("Title ") + id, contentFor(id), {QStringLiteral("tag"), id.left(3)}, stamp(2024, 3, 5, 14, 7, 9, 120455),
                  std::nullopt, false);
}

class ChildFolders : public KnownFolders
{
public:
    explicit ChildFolders(QString folder)
        : m_folder(std::move(folder))
    {
    }
    std::optional<QString> applicationSupport() const override { return m_folder; }
    std::optional<QString> documents() const override { return std::nullopt; }
    std::optional<QString> downloads() const override { return std::nullopt; }
    std::optional<QString> temp() const override { return std::nullopt; }

private:
    QString m_folder;
};

QCoro::Task<> saveForever(PromptStore *store)
{
    QCoro::Task<> loading = store->load();
    co_await loading;
    std::printf("ready\n");
    std::fflush(stdout);
    for (int round = 0;; ++round) {
        // A change with its delayed save, and a save of its own: saves overlap all the time.
        store->addPrompt(promptFor(QStringLiteral("n%1-%2").arg(QCoreApplication::applicationPid()).arg(round)));
        store->toggleFavorite(QStringLiteral("b%1").arg(round % basePrompts));
        QCoro::Task<> saving = store->save();
        co_await saving;
    }
}

int runChild(int argc, char **argv, const QString &folder)
{
    QCoreApplication application(argc, argv);
    LogService log({[] { return QDateTime::currentDateTime(); }, [] { return std::optional<QString>(); }});
    ChildFolders folders(folder);
    PromptStore::Dependencies dependencies;
    dependencies.log = &log;
    dependencies.folders = &folders;
    dependencies.saveDelay = std::chrono::milliseconds(1);
    PromptStore store(dependencies);
    QTimer::singleShot(0, &application, [&store] { static_cast<void>(saveForever(&store)); });
    return QCoreApplication::exec();
}
}

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSavingLeavesALoadableFile();
    void killedWhileKeepingAnUnreadableFileAsideLosesNothing();
};

namespace
{
// Starts a saving child on the folder and kills it after the given pause once it has loaded.
bool runAndKill(const QString &support, int pauseMs)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), support);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted(10000) || !child.waitForReadyRead(60000) || child.readLine().trimmed() != "ready")
        return false;
    QTest::qSleep(pauseMs);
    child.kill();
    return child.waitForFinished(10000) && child.exitStatus() == QProcess::CrashExit;
}

promptdocument::Decoded decodeAll(const QByteArray &bytes)
{
    return promptdocument::decode(JsonText(QByteArrayView(bytes)), stamp(2024, 1, 1, 0, 0, 0), promptdocument::Mode::AllOrNothing);
}
}

void TestCrashSafety::killedWhileSavingLeavesALoadableFile()
{
    QTemporaryDir home;
    const QString support = home.path() + QStringLiteral("/support");
    const QString file = support + QStringLiteral("/lumarquill/prompts.json");
    QList<Prompt> base;
    for (int i = 0; i < basePrompts; ++i)
        base.append(promptFor(QStringLiteral("b%1").arg(i)));
    QVERIFY(writeBytes(file, promptdocument::encode(base)));

    QRandomGenerator random(20240309); // the same kill moments on every run
    constexpr int rounds = 30;
    qsizetype lastCount = basePrompts;
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), support);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY2(child.waitForReadyRead(60000), "the child never finished loading");
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        QTest::qSleep(int(random.bounded(2, 120)));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QByteArray bytes = readBytes(file);
        const promptdocument::Decoded decoded =
            promptdocument::decode(JsonText(QByteArrayView(bytes)), stamp(2024, 1, 1, 0, 0, 0), promptdocument::Mode::AllOrNothing);
        QVERIFY2(!decoded.error, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(decoded.error.value_or(QString()))));
        QVERIFY(decoded.prompts.size() >= lastCount);
        for (const Prompt &prompt : decoded.prompts)
            QVERIFY2(prompt.content() == contentFor(prompt.id()), qPrintable(prompt.id()));
        lastCount = decoded.prompts.size();
    }
    qInfo("%d kills, the library grew from %d to %lld prompts", rounds, basePrompts, qint64(lastCount));
    QVERIFY(lastCount > basePrompts); // the children did save
    // A kill between linking the finished temporary file and renaming it can leave that copy behind; it is
    // complete too. No file in the folder is ever half written.
    const QDir folder(QFileInfo(file).path());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
#ifdef Q_OS_WIN
        // Windows has no unnamed temporary files: a write killed midway leaves its temporary file, named after
        // the prompt file and never read as the library.
        if (name.startsWith(QStringLiteral("prompts.json.")))
            continue;
#endif
        const QByteArray copy = readBytes(folder.filePath(name));
        const promptdocument::Decoded decoded =
            promptdocument::decode(JsonText(QByteArrayView(copy)), stamp(2024, 1, 1, 0, 0, 0), promptdocument::Mode::AllOrNothing);
        QVERIFY2(!decoded.error, qPrintable(name));
    }
    qInfo("%lld files in the folder after the kills", qint64(names.size()));
}

void TestCrashSafety::killedWhileKeepingAnUnreadableFileAsideLosesNothing()
{
    QTemporaryDir home;
    const QString support = home.path() + QStringLiteral("/support");
    const QString file = support + QStringLiteral("/lumarquill/prompts.json");
    QDir folder(QFileInfo(file).path());
    QList<Prompt> base;
    for (int i = 0; i < basePrompts; ++i)
        base.append(promptFor(QStringLiteral("b%1").arg(i)));
    // Every record but the last can be read.
    const QByteArray unreadable = promptdocument::encode(base).chopped(1) + R"(,{"title":"no id"}])";

    QRandomGenerator random(20240310);
    constexpr int rounds = 20;
    int keptAside = 0;
    for (int round = 0; round < rounds; ++round) {
        QVERIFY(folder.removeRecursively());
        QVERIFY(writeBytes(file, unreadable));
        // Mostly kills within the first save; the last rounds wait long enough for a write also on a busy machine.
        const int pauseMs = round < rounds - 3 ? int(random.bounded(0, 25)) : 250 << (round - (rounds - 3));
        QVERIFY2(runAndKill(support, pauseMs), "the child did not start, load or die as planned");

        // The unreadable file is either still in place or kept aside whole, and then the new file holds every
        // prompt that could be read.
        const QByteArray current = readBytes(file);
        bool originalKept = current == unreadable;
        const QDir history(folder.filePath(QStringLiteral("history")));
        for (const QString &name : history.entryList({QStringLiteral("prompts.unreadable-*.json")}, QDir::Files))
            originalKept = originalKept || readBytes(history.filePath(name)) == unreadable;
        QVERIFY2(originalKept, qPrintable(QStringLiteral("round %1: the unreadable file is gone").arg(round)));
        if (current == unreadable)
            continue;
        ++keptAside;
        const promptdocument::Decoded decoded = decodeAll(current);
        QVERIFY2(!decoded.error, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(decoded.error.value_or(QString()))));
        QSet<QString> ids;
        for (const Prompt &prompt : decoded.prompts) {
            QVERIFY2(prompt.content() == contentFor(prompt.id()), qPrintable(prompt.id()));
            ids.insert(prompt.id());
        }
        for (const Prompt &prompt : base)
            QVERIFY2(ids.contains(prompt.id()), qPrintable(QStringLiteral("round %1: %2 lost").arg(round).arg(prompt.id())));
    }
    qInfo("%d kills, %d after the file was replaced", rounds, keptAside);
    QVERIFY(keptAside > 0); // some children got as far as writing
}

int main(int argc, char **argv)
{
    const QString childFolder = qEnvironmentVariable(childVariable);
    if (!childFolder.isEmpty())
        return runChild(argc, argv, childFolder);
    QCoreApplication application(argc, argv);
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
