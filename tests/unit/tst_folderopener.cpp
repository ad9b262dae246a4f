#include "platform/desktop/folderopener.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace lumarquill;

// Show in folder through the desktop's opener, xdg-open: a stand-in on PATH answers as the real one does with
// a file manager (exit 0) and without one (exit 3, "no method available for opening"); none at all is none.
class TestFolderOpener : public QObject
{
    Q_OBJECT

private slots:
    void answersWhetherAFileManagerTookIt_data();
    void answersWhetherAFileManagerTookIt();
};

void TestFolderOpener::answersWhetherAFileManagerTookIt_data()
{
    QTest::addColumn<int>("exitCode"); // of the stand-in; -1: no xdg-open on PATH
    QTest::addColumn<bool>("opened");

    QTest::newRow("a file manager opens it") << 0 << true;
    QTest::newRow("no method available for opening") << 3 << false;
    QTest::newRow("no xdg-open") << -1 << false;
}

void TestFolderOpener::answersWhetherAFileManagerTookIt()
{
    QFETCH(int, exitCode);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    if (exitCode >= 0) {
        QFile opener(bin + QStringLiteral("/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                         .arg(dir.filePath(QStringLiteral("asked")), QString::number(exitCode))
                         .toUtf8());
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin));
    // A folder whose name a shell or a URL would take apart.
    const QString folder = dir.filePath(QStringLiteral("kept copies #1 & 历史"));
    QVERIFY(QDir().mkpath(folder));
    const bool answer = QCoro::waitFor(openFolderInFileManager(folder));
    qputenv("PATH", path);
    QCOMPARE(answer, opened);
    if (exitCode < 0)
        return;
    QFile asked(dir.filePath(QStringLiteral("asked")));
    QVERIFY(asked.open(QIODevice::ReadOnly));
    QCOMPARE(QUrl(QString::fromUtf8(asked.readAll())).toLocalFile(), folder);
}

QTEST_GUILESS_MAIN(TestFolderOpener)
#include "tst_folderopener.moc"
