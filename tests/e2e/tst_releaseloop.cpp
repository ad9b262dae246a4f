// The release loop as a person meets it. scripts/release makes the next release (this build's version with the
// last number raised) from this build's compiled objects, signed with a throw-away key, and the files are served
// over HTTPS on 127.0.0.1 under a certificate authority only this test trusts. This build's own executable is
// started in an X server with its settings pointing at the release; Upgrade is pressed in the offer it shows,
// and the release ends up installed in the test's home folder. The same installer signed by another key
// installs nothing.
#include "unit/minisigncli.h"
#include "unit/testcertificates.h"
#include "unit/testwebserver.h"
#include "xvfbdisplay.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{
const QString nextVersion = QStringLiteral(LUMARQUILL_NEXT_VERSION);
const QByteArray installerName = "Lumarquill-linux-v" + nextVersion.toLatin1() + ".run";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString home(const QString &path)
{
    return QDir::homePath() + u'/' + path;
}

QString logText()
{
    return QString::fromUtf8(readAll(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs/log_")
                                     + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt")));
}

// What `lumarquill --version` prints in the test's home, run on the Qt the installer carries.
QString installedVersion()
{
    QProcess installed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    installed.setProcessEnvironment(environment);
    installed.start(home(QStringLiteral(".local/bin/lumarquill")), {QStringLiteral("--version")});
    if (!installed.waitForFinished(30000))
        return {};
    return QString::fromUtf8(installed.readAllStandardOutput()).trimmed();
}
}

class TestReleaseLoop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installerOfAnotherSignerInstallsNothing();
    void upgradeInstallsTheRelease();

private:
    // Starts the executable with the release's address and our key in its settings, and presses Enter in its
    // window until the offer it shows has been answered, Upgrade being the offer's default button.
    void startAndUpgrade(QProcess &app);
    void press(const QString &key);
    void quit(QProcess &app);

    QTemporaryDir m_dir;
    XvfbDisplay m_xvfb;
    TestCertificates m_certificates;
    minisigncli::KeyPair m_ours;
    minisigncli::KeyPair m_other;
    QHash<QByteArray, QByteArray> m_files;
    std::unique_ptr<TestWebServer> m_https;
    QProcessEnvironment m_environment;
    QString m_address; // of the installer
};

void TestReleaseLoop::initTestCase()
{
    for (const QString &tool : {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("minisign")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is missing (scripts/install-deps installs it)")));
    }
    QVERIFY(m_dir.isValid());
    const QString display = m_xvfb.start();
    QVERIFY2(!display.isEmpty(), "could not start Xvfb");
    const QString certificates = m_certificates.create(m_dir.path());
    QVERIFY2(certificates.isEmpty(), qPrintable(certificates));
    QString failure = minisigncli::generate(m_dir.path(), QStringLiteral("ours"), &m_ours);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = minisigncli::generate(m_dir.path(), QStringLiteral("other"), &m_other);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // The next release, cut by the release script. Its build folder stands beside this build's, so the
    // compiler cache gives it every object this build already compiled; only the version's own differ.
    const QFileInfo build(QStringLiteral(LUMARQUILL_BUILD_DIR));
    const QString release = m_dir.filePath(QStringLiteral("release"));
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMARQUILL_SIGNING_KEY"), m_ours.secretKeyFile);
    environment.insert(QStringLiteral("LUMARQUILL_RELEASE_DIR"), release);
    environment.insert(QStringLiteral("LUMARQUILL_RELEASE_BUILD_DIR"),
                       build.absolutePath() + u'/' + build.fileName() + QStringLiteral("-release-") + nextVersion);
    // The Windows installer has its own loop, in the Windows tests.
    environment.insert(QStringLiteral("LUMARQUILL_RELEASE_PLATFORMS"), QStringLiteral("linux"));
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.setStandardInputFile(QProcess::nullDevice());
    // A signed release carries its key compiled in; the running build here has none and takes it from its settings.
    script.start(QStringLiteral(LUMARQUILL_SOURCE_DIR "/scripts/release"),
                 {nextVersion, QStringLiteral("-DLUMARQUILL_UPDATE_PUBLIC_KEY=") + m_ours.publicKeyLine()});
    QVERIFY(script.waitForFinished(1200000));
    const QByteArray said = script.readAll();
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0, said.constData());
    qInfo("%s", said.constData());
    m_files.insert(installerName, readAll(release + u'/' + QString::fromLatin1(installerName)));
    m_files.insert("ours.minisig", readAll(release + u'/' + QString::fromLatin1(installerName + ".minisig")));
    QVERIFY(!m_files.value(installerName).isEmpty() && !m_files.value("ours.minisig").isEmpty());

    // The same installer signed, under the same name, by a key the application does not trust.
    const QString foreign = m_dir.filePath(QStringLiteral("foreign"));
    QVERIFY(QDir().mkpath(foreign));
    QVERIFY(QFile::copy(release + u'/' + QString::fromLatin1(installerName), foreign + u'/' + QString::fromLatin1(installerName)));
    failure = minisigncli::sign(m_other, foreign + u'/' + QString::fromLatin1(installerName), false, QString());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_files.insert("other.minisig", readAll(foreign + u'/' + QString::fromLatin1(installerName + ".minisig")));

    m_https = std::make_unique<TestWebServer>(m_certificates.serverConfiguration(), [this](const QByteArray &path) -> TestWebServer::Response {
        const QByteArray name = path.mid(1);
        if (!m_files.contains(name))
            return {404, "not here", {}};
        return {200, m_files.value(name), {}};
    });
    QVERIFY(m_https->isListening());
    m_address = QString::fromLatin1(m_https->origin() + '/' + installerName);
    // The authority goes to the application in its settings; this process trusts nothing new.
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("ca.pem")), m_dir.filePath(QStringLiteral("authorities.pem"))));

    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("DISPLAY"), display);
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

void TestReleaseLoop::press(const QString &key)
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(m_environment);
    xdotool.setProcessChannelMode(QProcess::MergedChannels);
    // The window takes the keyboard (no window manager runs to give it), then the key goes to it.
    xdotool.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xdotool search --onlyvisible --class Lumarquill windowfocus --sync "
                                                                               "&& xdotool key --clearmodifiers ")
                                                                   + key});
    QVERIFY(xdotool.waitForFinished(20000));
}

void TestReleaseLoop::startAndUpgrade(QProcess &app)
{
    QFile settings(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/Lumarquill/Lumarquill.conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("[General]\nupdate.downloadAddress=" + m_address.toLatin1() + "\nupdate.publicKey="
                   + m_ours.publicKeyLine().toLatin1() + "\nupdate.certificateAuthorities=" + m_dir.filePath(QStringLiteral("authorities.pem")).toUtf8()
                   + '\n');
    settings.close();

    const qsizetype logStart = logText().size();
    app.setProcessEnvironment(m_environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {});
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
    const QString offered = QStringLiteral("INFO: New version available: ") + nextVersion;
    QTRY_VERIFY2_WITH_TIMEOUT(logText().mid(logStart).contains(offered), qPrintable(logText().mid(logStart)), 60000);
    // The offer appears with the window and, as it came by itself, with the keyboard on none of its buttons: Tab
    // reaches Later, a second Tab Upgrade, and Enter presses it.
    const QString opened = QStringLiteral("INFO: Navigated to dialog:UpdateOfferDialog");
    QTRY_VERIFY2_WITH_TIMEOUT(logText().mid(logStart).contains(opened), qPrintable(logText().mid(logStart)), 60000);
    // The keyboard reaches the dialog once it has opened, a moment after its route.
    QTest::qWait(2000);
    press(QStringLiteral("Tab Tab Return"));
    QTRY_VERIFY_WITH_TIMEOUT(logText().mid(logStart).contains(QStringLiteral("INFO: Starting download from: ")), 20000);
    QVERIFY2(logText().mid(logStart).contains(QStringLiteral("INFO: Starting download from: ") + m_address),
             qPrintable(logText().mid(logStart)));
}

void TestReleaseLoop::quit(QProcess &app)
{
    app.terminate();
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

void TestReleaseLoop::installerOfAnotherSignerInstallsNothing()
{
    m_files.insert(installerName + ".minisig", m_files.value("other.minisig"));
    QProcess app;
    startAndUpgrade(app);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("ERROR: Error installing update")), 120000);
    QVERIFY(logText().contains(QStringLiteral("The installer is signed with a key that is not trusted")));
    // Its failure dialog holds the focus, so Enter closes it.
    press(QStringLiteral("Return"));
    QVERIFY(!QFileInfo::exists(home(QStringLiteral(".local/lib/lumarquill"))));
    QVERIFY(!QFileInfo::exists(home(QStringLiteral(".local/bin/lumarquill"))));
    QCOMPARE(app.state(), QProcess::Running);
    quit(app);
}

void TestReleaseLoop::upgradeInstallsTheRelease()
{
    m_files.insert(installerName + ".minisig", m_files.value("ours.minisig"));
    QProcess app;
    startAndUpgrade(app);
    if (QTest::currentTestFailed())
        return;
    const QString expected = QStringLiteral("Lumarquill ") + nextVersion + u'+';
    QTRY_VERIFY2_WITH_TIMEOUT(installedVersion().startsWith(expected), qPrintable(logText() + QString::fromUtf8(app.readAll())), 300000);
    QVERIFY(QFileInfo(home(QStringLiteral(".local/lib/lumarquill/current/lib/libQt6Core.so.6"))).isFile());

    const QString desktopEntry = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/applications/" LUMARQUILL_APP_ID ".desktop");
    const QByteArray execLine = "\nExec=" + home(QStringLiteral(".local/bin/lumarquill")).toUtf8() + '\n';
    QVERIFY2(readAll(desktopEntry).contains(execLine), qPrintable(desktopEntry));
    // The version that installed it carries on until it is closed.
    QCOMPARE(app.state(), QProcess::Running);
    quit(app);
}

QTEST_GUILESS_MAIN(TestReleaseLoop)
#include "tst_releaseloop.moc"
