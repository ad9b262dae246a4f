// Two machines share the library through a sync client and both changed it while apart. The real program,
// started on this machine's library with the other machine's file beside it as a conflict copy (and another
// arriving while it runs), ends with both machines' edits in prompts.json and the conflict copies in history/.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

namespace
{
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The titles in prompts.json, by id.
QMap<QString, QString> titlesIn(const QString &path)
{
    QMap<QString, QString> titles;
    const QJsonArray records = QJsonDocument::fromJson(readText(path).toUtf8()).array();
    for (const QJsonValue &record : records)
        titles.insert(record[QStringLiteral("id")].toString(), record[QStringLiteral("title")].toString());
    return titles;
}

QByteArray recordText(const char *id, const char *title, const char *updatedAt)
{
    return QByteArray(R"({"id":")") + id + R"(","title":")" + title + R"(","content":"c","tags":[],"createdAt":"2024-03-01T01:00:00.000","updatedAt":)"
        + (updatedAt ? QByteArray("\"") + updatedAt + "\"" : QByteArray("null")) + R"(,"favorite":false})";
}

void stop(QProcess &app)
{
    if (app.state() == QProcess::NotRunning)
        return;
    app.terminate();
    if (!app.waitForFinished(30000))
        app.kill();
    app.waitForFinished(5000);
}
}

class TestTwoMachines : public QObject
{
    Q_OBJECT

private slots:
    void bothMachinesEditsEndUpInTheLibrary();
};

void TestTwoMachines::bothMachinesEditsEndUpInTheLibrary()
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(dataFolder));
    const QString promptFile = dataFolder + QStringLiteral("/prompts.json");
    // Both began with a, b, c. Here a was edited and d added; there b was edited, c removed and e added.
    QVERIFY(writeText(promptFile, "[" + recordText("a", "a here", "2024-03-05T10:00:00.000") + "," + recordText("b", "b", nullptr) + ","
                                      + recordText("c", "c", nullptr) + "," + recordText("d", "d here", nullptr) + "]"));
    const QByteArray theirs = "[" + recordText("a", "a", nullptr) + "," + recordText("b", "b there", "2024-03-06T10:00:00.000") + ","
        + recordText("e", "e there", nullptr) + "]";
    const QString syncthingCopy = dataFolder + QStringLiteral("/prompts.sync-conflict-20240309-140531-LAPTOP7.json");
    QVERIFY(writeText(syncthingCopy, theirs));
    // As a sync client leaves it: readable by all.
    QVERIFY(QFile::setPermissions(syncthingCopy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString logPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs/log_")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");

    QProcess app;
    const auto stopApp = qScopeGuard([&app] { stop(app); });
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {});
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));

    const QMap<QString, QString> merged{{QStringLiteral("a"), QStringLiteral("a here")}, {QStringLiteral("b"), QStringLiteral("b there")},
                                        {QStringLiteral("c"), QStringLiteral("c")},      {QStringLiteral("d"), QStringLiteral("d here")},
                                        {QStringLiteral("e"), QStringLiteral("e there")}};
    QTRY_VERIFY_WITH_TIMEOUT(titlesIn(promptFile) == merged || app.state() == QProcess::NotRunning, 60000);
    QVERIFY2(app.state() == QProcess::Running, app.readAll().constData());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(syncthingCopy), 10000);
    const QDir history(dataFolder + QStringLiteral("/history"));
    QStringList kept = history.entryList({QStringLiteral("prompts.conflict-*.json")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readText(history.filePath(kept[0])).toUtf8(), theirs);
    QVERIFY2(readText(logPath).contains(QStringLiteral("The Syncthing conflict copy ")), qPrintable(readText(logPath)));
    // The other machine's b replaced this one's: the library as it was here is kept too, and both are private.
    const QStringList keptBefore = history.entryList({ QStringLiteral("prompts.before-merge-*.json") }, QDir::Files);
    QCOMPARE(keptBefore.size(), 1);
    const QMap<QString, QString> here { { QStringLiteral("a"), QStringLiteral("a here") }, { QStringLiteral("b"), QStringLiteral("b") },
        { QStringLiteral("c"), QStringLiteral("c") }, { QStringLiteral("d"), QStringLiteral("d here") } };
    QCOMPARE(titlesIn(history.filePath(keptBefore[0])), here);
    constexpr QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const QString &name : { kept[0], keptBefore[0] })
        QCOMPARE(QFile::permissions(history.filePath(name)) & modeBits, QFile::ReadOwner | QFile::WriteOwner);

    // A third machine's copy arrives while the program runs.
    const QString dropboxCopy = dataFolder + QStringLiteral("/prompts (Alice's conflicted copy 2024-03-10).json");
    QVERIFY(writeText(dropboxCopy, "[" + recordText("f", "f from Alice", nullptr) + "]"));
    QMap<QString, QString> withAlice = merged;
    withAlice.insert(QStringLiteral("f"), QStringLiteral("f from Alice"));
    QTRY_VERIFY_WITH_TIMEOUT(titlesIn(promptFile) == withAlice, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dropboxCopy), 10000);
    QTRY_COMPARE(history.entryList({QStringLiteral("prompts.conflict-*.json")}, QDir::Files).size(), 2);
    // It only added a prompt: nothing more is kept.
    QCOMPARE(history.entryList({ QStringLiteral("prompts.before-merge-*.json") }, QDir::Files), keptBefore);

    stop(app);
    QCOMPARE(titlesIn(promptFile), withAlice);
}

QTEST_GUILESS_MAIN(TestTwoMachines)
#include "tst_twomachines.moc"
