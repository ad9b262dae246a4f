// `lumarquill --import FILE` and `lumarquill --export FILE`, as a file manager or a script runs them: the real
// executable on a real X server (Xvfb). --import starts Lumarquill with the file's preview when nothing runs, and
// hands the file to the running one otherwise; nothing changes until the preview's Add. --export is written by
// the running Lumarquill, or without a window from the prompt file, and says what it wrote; a failure ends
// with 1.
#include "xvfbdisplay.h"

#include "platform/singleinstance.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace
{
const QByteArray seeded
    = R"([{"id":"a","title":"翻译","content":"把下面的内容翻译成英文：","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false}])";
const QByteArray collection
    = R"([{"id":"b","title":"Summarise","content":"Summarise {text}","tags":["work"],"createdAt":"2024-04-01T09:00:00.000","updatedAt":null,"favorite":true},)"
      R"({"id":"c","title":"润色","content":"润色这段话","tags":[],"createdAt":"2024-04-02T09:00:00.000","updatedAt":null,"favorite":false}])";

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
}

class TestFileCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importStartsOrHandsOverAndExportAnswers_data();
    void importStartsOrHandsOverAndExportAnswers();
    void exportWithoutAWindow();
    void exportWithoutAWindowLeavesTheStartFree();

private:
    QString x11(const QStringList &arguments);
    std::pair<int, QString> launch(const QStringList &arguments);
    [[nodiscard]] QProcessEnvironment environment() const;
    [[nodiscard]] QString dataFolder() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/lumarquill"_s;
    }
    [[nodiscard]] QString logText() const;

    XvfbDisplay m_xvfb;
    QString m_display;
    QTemporaryDir m_files;
};

void TestFileCommand::initTestCase()
{
    for (const char *tool : { "Xvfb", "xdotool" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("needs Xvfb and xdotool (scripts/install-deps installs them)");
    }
    m_display = m_xvfb.start();
    QVERIFY2(!m_display.isEmpty(), "could not start Xvfb");
    QVERIFY(m_files.isValid());
}

QProcessEnvironment TestFileCommand::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, m_display);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    return environment;
}

QString TestFileCommand::x11(const QStringList &arguments)
{
    return runXClient(environment(), u"xdotool"_s, arguments);
}

QString TestFileCommand::logText() const
{
    return QString::fromUtf8(readAll(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/logs/log_"_s
        + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".txt"_s));
}

std::pair<int, QString> TestFileCommand::launch(const QStringList &arguments)
{
    QProcess launcher;
    launcher.setProcessEnvironment(environment());
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start(QStringLiteral(LUMARQUILL_EXECUTABLE), arguments);
    if (!launcher.waitForFinished(30000)) {
        launcher.kill();
        launcher.waitForFinished(5000);
        return { -1, u"still running after 30 s"_s };
    }
    return { launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1, QString::fromUtf8(launcher.readAll()) };
}

void TestFileCommand::importStartsOrHandsOverAndExportAnswers_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << u"en"_s;
    QTest::newRow("Chinese") << u"zh"_s;
}

void TestFileCommand::importStartsOrHandsOverAndExportAnswers()
{
    QFETCH(QString, language);
    QVERIFY(QDir().mkpath(dataFolder()));
    QVERIFY(write(dataFolder() + u"/prompts.json"_s, seeded));
    // Each language from a log of its own.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/logs/log_"_s
        + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".txt"_s);
    {
        QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Lumarquill/Lumarquill.conf"_s,
            QSettings::IniFormat);
        settings.setValue(u"i18n.locale"_s, language);
    }
    const QString file = m_files.filePath(u"collection.json"_s);
    QVERIFY(write(file, collection));
    const QString libraryTitle = u"^Lumarquill$"_s;
    const QString route = u"INFO: Navigated to dialog:FileImportDialog"_s;

    // Nothing runs: the launch becomes Lumarquill, its window showing the file's preview. It is named as the
    // launch was given it, relative to its own folder.
    QProcess app;
    app.setProcessEnvironment(environment());
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.setWorkingDirectory(m_files.path());
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), { u"--import"_s, u"collection.json"_s });
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
    const auto stopApp = qScopeGuard([&app] {
        app.kill();
        app.waitForFinished(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(
        !x11({ u"search"_s, u"--onlyvisible"_s, u"--name"_s, libraryTitle }).isEmpty() || app.state() != QProcess::Running, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(u"Previewing "_s + file + u" for import: 2 prompts"_s), 30000);
    QCOMPARE(logText().count(route), 1);
    // Nothing changed yet; Escape is the preview's Cancel.
    QCOMPARE(readAll(dataFolder() + u"/prompts.json"_s), seeded);
    x11({ u"key"_s, u"Escape"_s });
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(u"Popped from dialog:FileImportDialog"_s), 10000);
    QCOMPARE(readAll(dataFolder() + u"/prompts.json"_s), seeded);

    // Running: a later launch hands the file over and ends with 0; Space on the focused Add adds.
    auto [exitCode, said] = launch({ u"--import"_s, file });
    QVERIFY2(exitCode == 0, qPrintable(said));
    QCOMPARE(said, QString());
    QTRY_COMPARE_WITH_TIMEOUT(logText().count(route), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(logText().count(u"Previewing "_s + file), 2, 10000);
    // The focus is on Add.
    x11({ u"key"_s, u"space"_s });
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(u"Added a library file's prompts: 2 new, 0 replaced"_s), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(readAll(dataFolder() + u"/prompts.json"_s).contains("润色这段话"), 10000);
    QVERIFY(readAll(dataFolder() + u"/prompts.json"_s).contains("翻译"));

    // The running instance writes the library it holds, and the launch says so.
    const QString exported = m_files.filePath(u"exported.json"_s);
    std::tie(exitCode, said) = launch({ u"--export"_s, exported });
    QVERIFY2(exitCode == 0, qPrintable(said));
    QCOMPARE(said.trimmed(), u"Exported: 3 prompts written to "_s + exported);
    QCOMPARE(readAll(exported), readAll(dataFolder() + u"/prompts.json"_s));
    // A file it cannot write (a kind it does not write) fails the launch, with why.
    std::tie(exitCode, said) = launch({ u"--export"_s, m_files.filePath(u"out.txt"_s) });
    QCOMPARE(exitCode, 1);
    QVERIFY2(said.startsWith(u"Nothing exported: cannot write "_s), qPrintable(said));

    // One start only.
    QCOMPARE(logText().count(u"INFO: Application started"_s), 1);
    QCOMPARE(app.state(), QProcess::Running);
    app.terminate();
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitCode(), 0);
}

void TestFileCommand::exportWithoutAWindow()
{
    QVERIFY(QDir().mkpath(dataFolder()));
    QVERIFY(write(dataFolder() + u"/prompts.json"_s, seeded));
    const QString exported = m_files.filePath(u"alone.json"_s);
    // No display at all: the export needs none.
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    bare.remove(u"DISPLAY"_s);
    bare.remove(u"WAYLAND_DISPLAY"_s);
    bare.remove(u"QT_QPA_PLATFORM"_s);
    QProcess launcher;
    launcher.setProcessEnvironment(bare);
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start(QStringLiteral(LUMARQUILL_EXECUTABLE), { u"--export"_s, exported });
    QVERIFY(launcher.waitForFinished(30000));
    const QString said = QString::fromUtf8(launcher.readAll());
    QVERIFY2(launcher.exitCode() == 0, qPrintable(said));
    QCOMPARE(said.trimmed(), u"Exported: 1 prompts written to "_s + exported);
    QCOMPARE(readAll(exported), seeded);

    // An unreadable prompt file is never passed off as an empty library.
    QVERIFY(write(dataFolder() + u"/prompts.json"_s, "[{\"id\":"));
    launcher.start(QStringLiteral(LUMARQUILL_EXECUTABLE), { u"--export"_s, m_files.filePath(u"partial.json"_s) });
    QVERIFY(launcher.waitForFinished(30000));
    QCOMPARE(launcher.exitCode(), 1);
    QVERIFY(QString::fromUtf8(launcher.readAll()).startsWith(u"Nothing exported: "_s));
    QVERIFY(!QFile::exists(m_files.filePath(u"partial.json"_s)));
}

// An export without a window must not stand in for Lumarquill: one started while it reads the prompt file is no
// later launch handed to it (which it never answers), but the instance itself.
void TestFileCommand::exportWithoutAWindowLeavesTheStartFree()
{
    QVERIFY(QDir().mkpath(dataFolder()));
    const QString promptFile = dataFolder() + u"/prompts.json"_s;
    QFile::remove(promptFile);
    // The prompt file as a pipe holds the export in its reading until this test writes the library into it.
    QCOMPARE(::mkfifo(QFile::encodeName(promptFile).constData(), 0600), 0);
    const auto removePipe = qScopeGuard([&promptFile] { QFile::remove(promptFile); });
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    bare.remove(u"DISPLAY"_s);
    QProcess launcher;
    launcher.setProcessEnvironment(bare);
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    const QString exported = m_files.filePath(u"held.json"_s);
    launcher.start(QStringLiteral(LUMARQUILL_EXECUTABLE), { u"--export"_s, exported });
    QVERIFY2(launcher.waitForStarted(), qPrintable(launcher.errorString()));
    const auto stop = qScopeGuard([&launcher] {
        launcher.kill();
        launcher.waitForFinished(5000);
    });
    // The pipe opens for writing once the export opens it to read: it has made its claim by then.
    int pipe = -1;
    (void)QTest::qWaitFor(
        [&] {
            pipe = ::open(QFile::encodeName(promptFile).constData(), O_WRONLY | O_NONBLOCK);
            return pipe >= 0 || launcher.state() != QProcess::Running;
        },
        30000);
    QVERIFY2(pipe >= 0, launcher.readAll().constData());
    {
        lumarquill::SingleInstance started(dataFolder());
        QCOMPARE(started.claim(lumarquill::SingleInstance::Request::Activate, std::chrono::seconds(2)),
            lumarquill::SingleInstance::Outcome::Primary);
    }
    QCOMPARE(::write(pipe, seeded.constData(), size_t(seeded.size())), ssize_t(seeded.size()));
    ::close(pipe);
    QVERIFY(launcher.waitForFinished(30000));
    const QString said = QString::fromUtf8(launcher.readAll());
    QVERIFY2(launcher.exitCode() == 0, qPrintable(said));
    QCOMPARE(said.trimmed(), u"Exported: 1 prompts written to "_s + exported);
    QCOMPARE(readAll(exported), seeded);
}

QTEST_GUILESS_MAIN(TestFileCommand)
#include "tst_filecommand.moc"
