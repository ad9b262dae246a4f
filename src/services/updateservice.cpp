#include "services/updateservice.h"

#include "platform/nextturn.h"
#include "platform/platform.h"
#include "services/analyticsservice.h"
#include "services/installerfilename.h"
#include "services/installertrustcheck.h"
#include "services/installertrustchecks.h"
#include "services/isnewerversion.h"
#include "services/logservice.h"
#include "services/minisigntrustcheck.h"
#include "services/updatedialogs.h"
#include "services/updatefailure.h"
#include "services/updatesettings.h"
#include "services/versionfromaddress.h"

#include "buildconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <utility>

namespace lumarquill
{
namespace
{
// The download dialogs are English whatever the interface language.
const QString progressTitle = QStringLiteral("Downloading Update");
const QString progressMessage = QStringLiteral("Please wait while the update is being downloaded...");
const QString failureTitle = QStringLiteral("Download Failed");
const QString statusFailureMessage = QStringLiteral("Failed to download the update. Please try again later.");
const QString errorFailureMessage = QStringLiteral("An error occurred while downloading the update. Please try again later.");
const QString cancelLabel = QStringLiteral("Cancel");

LogService &log()
{
    return LogService::instance();
}

AnalyticsService &analytics()
{
    return AnalyticsService::instance();
}

UpdateFailure unexpected(const std::exception &error, const QString &where)
{
    return UpdateFailure(QString::fromUtf8(error.what()), where);
}
}

UpdateService &UpdateService::instance()
{
    // Held by a plain pointer, so no static destructor runs for the service when the process ends.
    static UpdateService *service = new UpdateService();
    return *service;
}

UpdateService::UpdateService()
    : UpdateService(Dependencies {})
{
}

UpdateService::UpdateService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_network(new QNetworkAccessManager(this))
    , m_trustCheck(m_dependencies.trustCheck)
{
    if (!m_trustCheck) {
        auto minisign = std::make_shared<MinisignTrustCheck>(m_network, [this] { return fetchOptions(); }, [builtIn = m_dependencies.builtInPublicKey] {
            return UpdateSettings::trustedPublicKey(builtIn);
        });
        m_trustCheck = systemTrustChecks(std::move(minisign), QString::fromUtf8(build::authenticodePublisher));
    }
}

UpdateService::~UpdateService() = default;

HttpsFetch::Options UpdateService::fetchOptions() const
{
    // Read at every use like the other update settings, so a changed value applies to the next check.
    std::optional<QSslConfiguration> tls = m_dependencies.tls ? m_dependencies.tls : UpdateSettings::tls();
    return HttpsFetch::Options {
        .tls = std::move(tls), .maxRedirects = 5, .idleTimeout = m_dependencies.idleTimeout, .deadline = m_dependencies.downloadDeadline, .cancel = {}};
}

void UpdateService::setDialogContext(UpdateDialogs *context)
{
    m_dialogContext = context;
    m_hasDialogContext = context != nullptr;
    tellInstalled();
}

UpdateDialogs *UpdateService::dialogContext() const
{
    return m_dialogContext.data();
}

void UpdateService::start()
{
    // A second start would add another check and replace the timer; dispose() clears the flag so
    // the service can be started again.
    if (m_running)
        return;
    m_running = true;
    log().info(QStringLiteral("Starting update service"));
    analytics().capture(QStringLiteral("update_service_started"));

    // The task is not awaited. The call returns at the first suspension, and the check reports its
    // own failures, so the timer is set up while the first check is still running.
    checkForUpdates();

    m_periodicTimer = std::make_unique<QTimer>();
    m_periodicTimer->setInterval(m_dependencies.checkInterval);
    connect(m_periodicTimer.get(), &QTimer::timeout, this, [this] { checkForUpdates(); });
    m_periodicTimer->start();
}

// Ends the periodic checks only. A check or download already under way carries on to its end.
void UpdateService::dispose()
{
    log().info(QStringLiteral("Disposing update service"));
    analytics().capture(QStringLiteral("update_service_stopped"));
    m_periodicTimer.reset();
    m_running = false;
}

QCoro::Task<> UpdateService::checkForUpdates()
{
    QPointer<UpdateService> self(this);
    log().debug(QStringLiteral("Checking for updates"));
    analytics().capture(QStringLiteral("update_check_started"));

    std::optional<UpdateFailure> failure;
    try {
        QCoro::Task<> checking = runCheck(false);
        co_await checking;
    } catch (const UpdateFailure &error) {
        failure = error.passedThrough(QStringLiteral("UpdateService::checkForUpdates"));
    } catch (const std::exception &error) {
        failure = unexpected(error, QStringLiteral("UpdateService::checkForUpdates"));
    }
    if (!self || !failure)
        co_return;
    log().error(QStringLiteral("Error checking for updates"), failure->text(), failure->trace());
    analytics().capture(QStringLiteral("update_check_failed"), {{QStringLiteral("error"), failure->text()}});
}

QCoro::Task<> UpdateService::checkNow()
{
    QPointer<UpdateService> self(this);
    std::optional<UpdateFailure> failure;
    try {
        QCoro::Task<> checking = runCheck(true);
        co_await checking;
    } catch (const UpdateFailure &error) {
        failure = error;
    } catch (const std::exception &error) {
        failure = unexpected(error, QStringLiteral("UpdateService::checkNow"));
    }
    // A manual check has no failure event of its own; the log keeps what went wrong.
    if (self && failure)
        log().error(QStringLiteral("Manual update check failed"), failure->text(), failure->trace());
}

QCoro::Task<QString> UpdateService::readCurrentVersion()
{
    // Read from the event loop like every platform read, so a check started while the window is being built
    // reaches its question only once the window (and its dialog place) is there.
    co_await nextEventLoopTurn();
    const QString version = Platform::instance().appVersion().current().version;
    if (version.isEmpty())
        throw UpdateFailure(QStringLiteral("The application's own version is not available"), QStringLiteral("UpdateService::checkNow"));
    co_return version;
}

QCoro::Task<> UpdateService::runCheck(bool asked)
{
    QPointer<UpdateService> self(this);
    // Outside the guard below: a version that cannot be read is the caller's to report.
    QCoro::Task<QString> reading = readCurrentVersion();
    const QString current = co_await reading;
    if (!self)
        co_return;
    log().debug(QStringLiteral("Current version: ") + current);
    analytics().capture(QStringLiteral("update_check_performed"), {{QStringLiteral("current_version"), current}});

    std::optional<UpdateFailure> failure;
    try {
        QCoro::Task<> comparing = compareWithLatest(current, asked);
        co_await comparing;
    } catch (const UpdateFailure &error) {
        failure = error.passedThrough(QStringLiteral("UpdateService::checkNow"));
    } catch (const std::exception &error) {
        failure = unexpected(error, QStringLiteral("UpdateService::checkNow"));
    }
    if (!self || !failure)
        co_return;
    log().error(QStringLiteral("Error while fetching latest release"), failure->text(), failure->trace());
    analytics().capture(QStringLiteral("update_check_error"), {{QStringLiteral("error"), failure->text()}});
}

QCoro::Task<> UpdateService::compareWithLatest(QString current, bool asked)
{
    const QString address = UpdateSettings::downloadAddress();
    const std::optional<QString> latest = versionFromAddress(address);
    if (!latest) {
        log().warning(QStringLiteral("Could not extract version from URL: ") + address);
        analytics().capture(QStringLiteral("update_version_extraction_failed"), {{QStringLiteral("url"), address}});
        co_return;
    }
    log().debug(QStringLiteral("Latest version from URL: ") + *latest);

    if (!isNewerVersion(*latest, current)) {
        log().info(QStringLiteral("App is up to date"));
        analytics().capture(QStringLiteral("app_up_to_date"),
                            {{QStringLiteral("current_version"), current}, {QStringLiteral("latest_version"), *latest}});
        co_return;
    }

    // The running copy keeps its own version after an installer has run; what it installed is not offered again.
    if (m_installedVersion && !isNewerVersion(*latest, *m_installedVersion)) {
        log().info(QStringLiteral("Version %1 is already installed and starts next time").arg(*m_installedVersion));
        // Every check ends in an outcome; what is installed is up to date, though this copy still runs the older one.
        analytics().capture(QStringLiteral("app_up_to_date"),
                            {{QStringLiteral("current_version"), *m_installedVersion}, {QStringLiteral("latest_version"), *latest}});
        co_return;
    }

    log().info(QStringLiteral("New version available: ") + *latest);
    analytics().capture(QStringLiteral("new_version_available"),
                        {{QStringLiteral("current_version"), current}, {QStringLiteral("new_version"), *latest}});

    if (!m_hasDialogContext) {
        QCoro::Task<> downloading = downloadAndInstall();
        co_await downloading;
        co_return;
    }
    QCoro::Task<> asking = showUpgradeDialog(*latest, asked);
    co_await asking;
}

QCoro::Task<> UpdateService::showUpgradeDialog(QString version, bool asked)
{
    QPointer<UpdateService> self(this);
    UpdateDialogs *dialogs = m_dialogContext.data();
    // An offer that came by itself waits until the person has closed the dialog they are in (in the place held
    // by then); it is shown, and reported as shown, only then.
    while (!asked && dialogs) {
        const QPointer<UpdateDialogs> waitedIn(dialogs);
        QCoro::Task<> waiting = dialogs->untilNothingElseOpen();
        co_await waiting;
        if (!self)
            co_return;
        dialogs = m_dialogContext.data();
        if (dialogs == waitedIn.data())
            break;
    }
    if (!dialogs)
        throw UpdateFailure(QStringLiteral("The window to ask in is no longer there"), QStringLiteral("UpdateService::showUpgradeDialog"));

    analytics().capture(QStringLiteral("upgrade_dialog_shown"), {{QStringLiteral("version"), version}});
    const AppLocalizations texts = dialogs->localizations();
    const std::unique_ptr<UpgradeOfferDialog> offer = dialogs->showUpgradeOffer({
        .title = texts.newVersionTitle(),
        .message = texts.newVersionMessage(version),
        .laterLabel = texts.laterLabel(),
        .upgradeLabel = texts.upgradeLabel(),
        .asked = asked,
    });
    QCoro::Task<std::optional<bool>> answering = offer->answer();
    const std::optional<bool> upgrade = co_await answering;
    if (!self)
        co_return;
    if (!upgrade) {
        // Gone without an answer (the window closed): nothing was chosen, so nothing is reported.
        offer->close();
        co_return;
    }
    if (!*upgrade) {
        analytics().capture(QStringLiteral("upgrade_later_selected"), {{QStringLiteral("version"), version}});
        offer->close();
        co_return;
    }
    analytics().capture(QStringLiteral("upgrade_now_selected"), {{QStringLiteral("version"), version}});
    offer->close();
    // Not waited for: the check ends here, the download goes on by itself.
    downloadAndInstall();
}

void UpdateService::showFailureDialog(const QString &message)
{
    // A place that is gone can show nothing; the log and the events already tell what happened.
    if (UpdateDialogs *dialogs = m_dialogContext.data(); m_hasDialogContext && dialogs)
        dialogs->showDownloadFailure(failureTitle, message);
}

void UpdateService::noteInstalled(const std::optional<QString> &version)
{
    if (!version)
        return;
    if (!m_installedVersion || isNewerVersion(*version, *m_installedVersion))
        m_installedVersion = version;
    m_untoldInstalled = version;
    tellInstalled();
}

void UpdateService::tellInstalled()
{
    UpdateDialogs *dialogs = m_dialogContext.data();
    if (!m_untoldInstalled || !m_hasDialogContext || !dialogs)
        return;
    dialogs->showNotice(dialogs->localizations().updateInstalledNotice(*std::exchange(m_untoldInstalled, std::nullopt)));
}

QCoro::Task<> UpdateService::downloadAndInstall()
{
    // Two offers accepted one after the other, or a manual check during an automatic one, must not download,
    // check and start installers side by side.
    if (m_downloading) {
        log().info(QStringLiteral("Update download already in progress, request ignored"));
        co_return;
    }
    m_downloading = true;
    QPointer<UpdateService> self(this);
    const auto downloadEnds = qScopeGuard([self] {
        if (self)
            self->m_downloading = false;
    });

    const QString address = UpdateSettings::downloadAddress();
    std::unique_ptr<OpenUpdateDialog> progress;
    // The progress dialog's Cancel ends the fetch; the fetch fails then, and the failure is handled below.
    const auto cancel = std::make_unique<FetchCancel>();
    std::unique_ptr<QTemporaryDir> folder;
    std::shared_ptr<QFile> file;
    std::optional<UpdateFailure> failure;
    try {
        log().info(QStringLiteral("Starting download from: ") + address);
        analytics().capture(QStringLiteral("update_download_started"), {{QStringLiteral("url"), address}});
        if (UpdateDialogs *dialogs = m_dialogContext.data(); m_hasDialogContext && dialogs)
            progress = dialogs->showDownloadProgress(progressTitle, progressMessage, cancelLabel, [cancelling = QPointer<FetchCancel>(cancel.get())] {
                if (cancelling)
                    cancelling->cancel();
            });

        const QUrl url(address, QUrl::StrictMode);
        const std::optional<QString> tempFolder = Platform::instance().knownFolders().temp();
        if (!tempFolder)
            throw UpdateFailure(QStringLiteral("The temporary folder is not available"), QStringLiteral("UpdateService::downloadAndInstall"));
        // A folder of its own that only this user can enter: nothing planted in the shared temporary folder is in
        // the way, and nobody else can swap the file between its check and its start.
        folder = std::make_unique<QTemporaryDir>(*tempFolder + QStringLiteral("/lumarquill-update-XXXXXX"));
        if (!folder->isValid())
            throw UpdateFailure(QStringLiteral("Could not create a download folder in ") + *tempFolder + QStringLiteral(": ") + folder->errorString(),
                                QStringLiteral("UpdateService::downloadAndInstall"));
        if (!QFile::setPermissions(folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            throw UpdateFailure(QStringLiteral("Could not make the download folder private: ") + folder->path(),
                                QStringLiteral("UpdateService::downloadAndInstall"));
        const QString path = QDir::toNativeSeparators(folder->path() + u'/' + installerFileName(url));

        // Shared with the fetch's callback, so the file lives as long as either needs it.
        file = std::make_shared<QFile>(path);
        HttpsFetch::OpenBody intoFile = [file](QString *error) -> QIODevice * {
            if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                *error = QStringLiteral("Could not create ") + file->fileName() + QStringLiteral(": ") + file->errorString();
                return nullptr;
            }
            return file.get();
        };
        HttpsFetch::Options options = fetchOptions();
        options.maxBodySize = m_dependencies.maxInstallerSize;
        options.cancel = cancel.get();
        QCoro::Task<HttpsFetch::Outcome> fetching = HttpsFetch::get(m_network, url, options, std::move(intoFile));
        const HttpsFetch::Outcome fetched = co_await fetching;
        if (!self)
            co_return;
        if (fetched.failure)
            throw UpdateFailure(*fetched.failure, QStringLiteral("HttpsFetch::get (") + url.toDisplayString() + u')');

        if (fetched.status != 200) {
            log().error(QStringLiteral("Failed to download update. Status code: ") + QString::number(fetched.status));
            analytics().capture(QStringLiteral("update_download_failed"), {{QStringLiteral("status_code"), fetched.status}});
            folder->remove();
            if (progress)
                std::exchange(progress, nullptr)->close();
            showFailureDialog(statusFailureMessage);
            co_return;
        }

        if (!file->flush())
            throw UpdateFailure(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + file->errorString(),
                                QStringLiteral("UpdateService::downloadAndInstall"));
        file->close();
        const qint64 size = QFileInfo(path).size();
        log().info(QStringLiteral("Download completed: ") + path);
        analytics().capture(QStringLiteral("update_download_completed"),
                            {{QStringLiteral("file_path"), path}, {QStringLiteral("file_size"), size}});
        // Closed once: a failure of the installation below must not close it again.
        if (progress)
            std::exchange(progress, nullptr)->close();

        QCoro::Task<> installing = runInstaller(path, url);
        co_await installing;
        // It has run: kept, as said above.
        folder->setAutoRemove(false);
    } catch (const UpdateFailure &error) {
        failure = error.passedThrough(QStringLiteral("UpdateService::downloadAndInstall"));
    } catch (const std::exception &error) {
        failure = unexpected(error, QStringLiteral("UpdateService::downloadAndInstall"));
    }
    if (!self || !failure)
        co_return;
    // Nothing of a failed download stays behind: neither a partial file nor an installer that was refused.
    if (file)
        file->close();
    if (folder)
        folder->remove();
    log().error(QStringLiteral("Error downloading update"), failure->text(), failure->trace());
    analytics().capture(QStringLiteral("update_download_error"), {{QStringLiteral("error"), failure->text()}});
    if (progress)
        progress->close();
    // The person who pressed Cancel knows why it ended; the failure dialog is for what they did not choose.
    if (!cancel->isCancelled())
        showFailureDialog(errorFailureMessage);
}

QCoro::Task<> UpdateService::runInstaller(QString path, QUrl address)
{
    QPointer<UpdateService> self(this);
    log().info(QStringLiteral("Installing update from: ") + path);
    analytics().capture(QStringLiteral("update_installation_started"), {{QStringLiteral("file_path"), path}});

    std::optional<UpdateFailure> failure;
    try {
        QCoro::Task<std::optional<QString>> checking = m_trustCheck->check(path, address);
        const std::optional<QString> untrusted = co_await checking;
        if (!self)
            co_return;
        if (untrusted)
            throw UpdateFailure(*untrusted, QStringLiteral("InstallerTrustCheck::check"));

#ifndef Q_OS_WIN
        // Executable for its owner only, and only once it is known to be ours.
        if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            throw UpdateFailure(QStringLiteral("Could not make the installer executable"), QStringLiteral("UpdateService::runInstaller"));
#endif
        log().info(QStringLiteral("Running installer: ") + path);
        ProcessLauncher &launcher = Platform::instance().processLauncher();
        QCoro::Task<std::optional<int>> running = launcher.run(path);
        const std::optional<int> exitCode = co_await running;
        if (!self)
            co_return;
        if (!exitCode)
            throw UpdateFailure(QStringLiteral("The installer could not be started: ") + launcher.lastError(),
                                QStringLiteral("ProcessLauncher::run"));
        // Any exit status counts: the installer has run, and the application carries on as it is. Only 0 says
        // that the new version is in place.
        analytics().capture(QStringLiteral("update_installation_completed"),
                            {{QStringLiteral("platform"), AnalyticsService::platformName()}});
        if (*exitCode == 0)
            noteInstalled(versionFromAddress(address.toString()));
    } catch (const UpdateFailure &error) {
        failure = error.passedThrough(QStringLiteral("UpdateService::runInstaller"));
    } catch (const std::exception &error) {
        failure = unexpected(error, QStringLiteral("UpdateService::runInstaller"));
    }
    if (!self || !failure)
        co_return;
    log().error(QStringLiteral("Error installing update"), failure->text(), failure->trace());
    analytics().capture(QStringLiteral("update_installation_failed"),
                        {{QStringLiteral("error"), failure->text()}, {QStringLiteral("platform"), AnalyticsService::platformName()}});
    throw *failure;
}
}
