// Whether a Wayland client draws OpenGL on graphics hardware, told from the kernel's render nodes in a device
// folder the test lays out. Without one Mesa draws on the processor, and the application takes Qt Quick's
// software renderer instead.

#include "platform/desktop/graphicshardware.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Each row names the files to lay out, their rights and the environment. The single test body
// turns a row into a real temporary folder and compares the returned bool with the last column.
class TestGraphicsHardware : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waylandRenderNode_data();
    void waylandRenderNode();
};

void TestGraphicsHardware::waylandRenderNode_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("softwareAsked");
    QTest::addColumn<bool>("hardware");

    QTest::newRow("no device folder") << QStringList{} << false << false << false;
    QTest::newRow("a display card without a render node") << QStringList{u"card0"_qs} << false << false << false;
    QTest::newRow("a render node") << QStringList{u"card0"_qs, u"renderD128"_qs} << false << false << true;
    QTest::newRow("a render node the user may not open") << QStringList{u"renderD128"_qs} << true << false << false;
    QTest::newRow("LIBGL_ALWAYS_SOFTWARE") << QStringList{u"renderD128"_qs} << false << true << false;
}

void TestGraphicsHardware::waylandRenderNode()
{
    QFETCH(QStringList, files);
    QFETCH(bool, readOnly);
    QFETCH(bool, softwareAsked);
    QFETCH(bool, hardware);
    // Root is not held back by permission bits, so the read-only row would find its node open to
    // it and could not give the expected false.
    if (readOnly && geteuid() == 0)
        QSKIP("root opens any file");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString devices = dir.filePath(u"dri"_qs);
    // The row without files leaves the folder out altogether, so it covers a path that does not
    // exist rather than an empty folder.
    if (!files.isEmpty())
        QVERIFY(QDir().mkpath(devices));
    for (const QString &name : files) {
        QFile node(devices + u'/' + name);
        QVERIFY(node.open(QIODevice::WriteOnly));
        node.close();
        // The rights are cut only after the file is made, since making it needs a writable open.
        // What remains can be read but not written, and that must not count as hardware.
        if (readOnly)
            QVERIFY(node.setPermissions(QFileDevice::ReadOwner));
    }
    // The environment belongs to the whole process. Removing the variable in the other rows keeps
    // a value from the shell, or from a row that stopped early, out of the answer.
    if (softwareAsked)
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    else
        qunsetenv("LIBGL_ALWAYS_SOFTWARE");

    QCOMPARE(lumarquill::waylandDrawsOpenGlInHardware(devices), hardware);
    qunsetenv("LIBGL_ALWAYS_SOFTWARE");
}

QTEST_GUILESS_MAIN(TestGraphicsHardware)
#include "tst_graphicshardware.moc"
