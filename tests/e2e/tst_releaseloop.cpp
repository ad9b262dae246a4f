// The release loop, end to end: the release files are made from this build by the same steps scripts/release
// runs after compiling, signed with a throw-away key, and served over HTTPS on 127.0.0.1 with a certificate
// authority only this test trusts. The update service of an older version finds the release, Upgrade is
// pressed in its offer, and it downloads the installer, checks the signature and starts it, which installs
// the release into this test's home folder. An installer signed with another key installs nothing.
#include "unit/memorysettingsstore.h"
#include "unit/minisigncli.h"
#include "unit/testcertificates.h"
#include "unit/testwebserver.h"

#include "l10n/applocalizations.h"
#include "platform/platform.h"
#include "platform/processlauncher.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "services/updatedialogs.h"
#include "services/updateservice.h"
#include "services/updatesettings.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumarquill;

namespace
{
const QString releaseVersion = QStringLiteral(LUMARQUILL_RELEASE_VERSION);
const QString installerName = QStringLiteral("Lumarquill-linux-v") + releaseVersion + QStringLiteral(".run");

class TestFolders : public KnownFolders
{
public:
    QString base;
    std::optional<QString> applicationSupport() const override { return std::nullopt; }
    std::optional<QString> documents() const override { return base + QStringLiteral("/Documents"); }
    std::optional<QString> downloads() const override { return std::nullopt; }
    std::optional<QString> temp() const override { return base + QStringLiteral("/tmp"); }
};

class OlderVersion : public AppVersion
{
public:
    AppVersionInfo current() const override { return AppVersionInfo::fromProductVersion(QStringLiteral("0.9.5+1")); }
};

// The window's dialogs as a person answers them: Upgrade in the offer.
class PressUpgrade : public UpdateDialogs
{
public:
    int offers = 0;
    QStringList failures;

    AppLocalizations localizations() const override { return AppLocalizations::forLanguage(QStringLiteral("en")); }
    std::unique_ptr<UpgradeOfferDialog> showUpgradeOffer(const OfferTexts &) override
    {
        ++offers;
        return std::make_unique<Offer>();
    }
    std::unique_ptr<OpenUpdateDialog> showDownloadProgress(const QString &, const QString &) override { return std::make_unique<Progress>(); }
    void showDownloadFailure(const QString &, const QString &message) override { failures << message; }

private:
    struct Offer : UpgradeOfferDialog {
        QCoro::Task<std::optional<bool>> answer() override { co_return true; }
        void close() override { }
    };
    struct Progress : OpenUpdateDialog {
        void close() override { }
    };
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    // Runs one check for updates with Upgrade pressed, serving the release installer with the given signature.
    void upgradeWith(const QByteArray &signature);
    [[nodiscard]] QString home(const QString &path) const { return QDir::homePath() + u'/' + path; }

    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    minisigncli::KeyPair m_ours;
    minisigncli::KeyPair m_other;
    QHash<QByteArray, QByteArray> m_files;
    std::unique_ptr<TestWebServer> m_https;
    MemorySettingsStore *m_settings = nullptr;
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
    PressUpgrade m_dialogs;
};

void TestReleaseLoop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString certificates = m_certificates.create(m_dir.path());
    QVERIFY2(certificates.isEmpty(), qPrintable(certificates));
    QString failure = minisigncli::generate(m_dir.path(), QStringLiteral("ours"), &m_ours);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = minisigncli::generate(m_dir.path(), QStringLiteral("other"), &m_other);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // The release files, made and signed as scripts/release makes them.
    const QString release = m_dir.filePath(QStringLiteral("release"));
    QProcess assemble;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMARQUILL_SIGNING_KEY"), m_ours.secretKeyFile);
    assemble.setProcessEnvironment(environment);
    assemble.setProcessChannelMode(QProcess::MergedChannels);
    assemble.setStandardInputFile(QProcess::nullDevice());
    assemble.start(QStringLiteral(LUMARQUILL_SOURCE_DIR "/packaging/assemble-release.sh"),
                   {QStringLiteral(LUMARQUILL_BUILD_DIR), releaseVersion, release});
    QVERIFY(assemble.waitForFinished(600000));
    QVERIFY2(assemble.exitStatus() == QProcess::NormalExit && assemble.exitCode() == 0, assemble.readAll().constData());
    m_files.insert(installerName.toLatin1(), readAll(release + u'/' + installerName));
    m_files.insert("ours.minisig", readAll(release + u'/' + installerName + QStringLiteral(".minisig")));
    QVERIFY(!m_files.value(installerName.toLatin1()).isEmpty() && !m_files.value("ours.minisig").isEmpty());

    // The same installer signed, under the same name, by a key the application does not trust.
    const QString foreign = m_dir.filePath(QStringLiteral("foreign"));
    QVERIFY(QDir().mkpath(foreign));
    QVERIFY(QFile::copy(release + u'/' + installerName, foreign + u'/' + installerName));
    failure = minisigncli::sign(m_other, foreign + u'/' + installerName, false, QString());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_files.insert("other.minisig", readAll(foreign + u'/' + installerName + QStringLiteral(".minisig")));

    m_https = std::make_unique<TestWebServer>(m_certificates.serverConfiguration(), [this](const QByteArray &path) -> TestWebServer::Response {
        const QByteArray name = path.mid(qsizetype(sizeof("/files/") - 1));
        if (!m_files.contains(name))
            return {404, "not here", {}};
        return {200, m_files.value(name), {}};
    });
    QVERIFY(m_https->isListening());

    auto folders = std::make_unique<TestFolders>();
    folders->base = m_dir.path();
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("tmp"))));
    Platform::instance().setKnownFolders(std::move(folders));
    auto settings = std::make_unique<MemorySettingsStore>();
    m_settings = settings.get();
    Platform::instance().setSettings(std::move(settings));
    Platform::instance().setAppVersion(std::make_unique<OlderVersion>());
    Platform::instance().setProcessLauncher(std::make_unique<QProcessLauncher>());
    LogService::instance().init();
    m_analytics = RecordingAnalyticsClient::install();
}

void TestReleaseLoop::upgradeWith(const QByteArray &signature)
{
    m_files.insert(installerName.toLatin1() + ".minisig", m_files.value(signature));
    m_settings->values.insert(UpdateSettings::downloadAddressKey.toString(), QString::fromLatin1(m_https->origin() + "/files/") + installerName);
    m_settings->values.insert(UpdateSettings::publicKeyKey.toString(), m_ours.publicKeyLine());
    m_analytics->clear();
    m_dialogs.offers = 0;
    m_dialogs.failures.clear();

    UpdateService::Dependencies dependencies;
    dependencies.tls = m_certificates.clientConfiguration();
    dependencies.builtInPublicKey.clear();
    UpdateService service(dependencies);
    service.setDialogContext(&m_dialogs);
    QCoro::waitFor(service.checkForUpdates());
    QTRY_VERIFY_WITH_TIMEOUT(m_analytics->eventNames().contains(QStringLiteral("update_installation_completed"))
                                 || m_analytics->eventNames().contains(QStringLiteral("update_download_error")),
                             300000);
    QCOMPARE(m_dialogs.offers, 1);
}

void TestReleaseLoop::installerOfAnotherSignerInstallsNothing()
{
    upgradeWith("other.minisig");
    QVERIFY(m_analytics->eventNames().contains(QStringLiteral("update_installation_failed")));
    QCOMPARE(m_dialogs.failures, QStringList {QStringLiteral("An error occurred while downloading the update. Please try again later.")});
    QVERIFY(!QFileInfo::exists(home(QStringLiteral(".local/lib/lumarquill"))));
    QVERIFY(!QFileInfo(home(QStringLiteral(".local/bin/lumarquill"))).isSymLink());
}

void TestReleaseLoop::upgradeInstallsTheRelease()
{
    upgradeWith("ours.minisig");
    QVERIFY2(m_dialogs.failures.isEmpty(), qPrintable(m_dialogs.failures.join(u'\n')));

    // The command the installer put in place is the release, running on the Qt it carries.
    QProcess installed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    installed.setProcessEnvironment(environment);
    installed.start(home(QStringLiteral(".local/bin/lumarquill")), {QStringLiteral("--version")});
    QVERIFY(installed.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(installed.readAllStandardOutput()).trimmed(), QStringLiteral(LUMARQUILL_RELEASE_PRODUCT_VERSION).prepend(QStringLiteral("Lumarquill ")));
    QVERIFY(QFileInfo(home(QStringLiteral(".local/lib/lumarquill/current/lib/libQt6Core.so.6"))).isFile());

    const QString desktopEntry = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/applications/" LUMARQUILL_APP_ID ".desktop");
    const QByteArray execLine = "\nExec=" + home(QStringLiteral(".local/bin/lumarquill")).toUtf8() + '\n';
    QVERIFY2(readAll(desktopEntry).contains(execLine), qPrintable(desktopEntry));
}

QTEST_GUILESS_MAIN(TestReleaseLoop)
#include "tst_releaseloop.moc"
