#pragma once

#include "buildconfig.h"
#include "services/httpsfetch.h"
#include "services/updatesettings.h"

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace lumarquill
{
class InstallerTrustCheck;
class UpdateDialogs;

// Keeps the application current. The download address (UpdateSettings) names the newest installer and, in its
// file name, that release's version. A check compares it with the running version; when it is newer the user
// is asked (or, with no dialog place held, nothing is asked), the installer is downloaded over https, its
// signature is checked, and it runs as a child process. Every step writes to the log and reports analytics
// events; no failure leaves the service.
//
// The file that is checked is the file that runs: each download gets its own new folder in the temporary
// folder ("lumarquill-update-" + a unique suffix, mode 0700, the file inside 0600 until it is found genuine), so
// between the check and the start nobody but this user can replace it. A failed download, or an installer that
// is refused or cannot be started, is removed with its folder; an installer that has run is left in place, since
// an installer may hand over to a copy of itself and exit before that copy is done.
//
// An installer that exits with status 0 has installed its version: it starts next time, the person is told so
// once (in a notice, as soon as a dialog place is held), and no later check offers that version or an older one
// again. The progress dialog's Cancel ends a download as a failure, without the failure dialog.
//
// Checks run at start, every 24 hours while running, and whenever the settings page asks. They are
// independent of each other, but only one download runs at a time: a request while one is under way is
// refused with a log line. A download, once started, runs to its end even after dispose().
class UpdateService : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultCheckInterval = std::chrono::hours(24);

    struct Dependencies {
        std::chrono::milliseconds checkInterval = defaultCheckInterval;
        // The authorities a download server's certificate must chain to; the system's when absent.
        std::optional<QSslConfiguration> tls;
        // Decides whether a downloaded installer may run; the platform's own check when null (Windows: the
        // code-signing trust check; elsewhere: the minisign signature against UpdateSettings' trusted key).
        std::shared_ptr<InstallerTrustCheck> trustCheck;
        // The trusted minisign key the build carries, which the update.publicKey setting cannot replace.
        QString builtInPublicKey = UpdateSettings::builtInPublicKey();
        // A larger installer is refused, whether the server announces its size or sends more than this.
        qint64 maxInstallerSize = build::updateMaxBytes;
        // A download (or its signature) that receives nothing for this long fails.
        std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);
        // A download (or its signature) that has not ended this long after it began fails, however it trickles.
        std::chrono::milliseconds downloadDeadline = std::chrono::seconds(build::updateDownloadDeadlineSeconds);
    };

    // The process-wide instance, with the system's trust store and check. Created on first use, never destroyed.
    static UpdateService &instance();

    UpdateService();
    explicit UpdateService(Dependencies dependencies, QObject *parent = nullptr);
    ~UpdateService() override;

    // Logs, reports, checks at once and then every checkInterval; the first tick comes one interval after the
    // start. Does nothing while already running.
    void start();
    // Logs, reports and stops the timer. Checks and downloads under way go on.
    void dispose();

    // The automatic check: logged and reported as such, with a guard for failures that escape checkNow().
    QCoro::Task<> checkForUpdates();
    // The check itself, as the settings page's button starts it. Never fails outward: a current version that
    // cannot be read is written to the log.
    QCoro::Task<> checkNow();

    // Where dialogs are shown; the value set last wins. With none held, a newer version is downloaded and
    // run without a question. A place that has been destroyed since is still held, but shows nothing (an
    // offer that cannot be shown is a failure of the check, never a silent installation).
    void setDialogContext(UpdateDialogs *context);
    [[nodiscard]] bool hasDialogContext() const { return m_hasDialogContext; }
    [[nodiscard]] UpdateDialogs *dialogContext() const;

    [[nodiscard]] bool isRunning() const { return m_running; }
    // The repeating check timer while running; null when stopped.
    [[nodiscard]] const QTimer *periodicTimer() const { return m_periodicTimer.get(); }

private:
    // asked: the person started this check (the settings page), rather than the start or the timer.
    QCoro::Task<> runCheck(bool asked);
    QCoro::Task<QString> readCurrentVersion();
    QCoro::Task<> compareWithLatest(QString current, bool asked);
    QCoro::Task<> showUpgradeDialog(QString version, bool asked);
    QCoro::Task<> downloadAndInstall();
    QCoro::Task<> runInstaller(QString path, QUrl address);
    void showFailureDialog(const QString &message);
    void noteInstalled(const std::optional<QString> &version);
    // Shows the notice of an installed version once, when a dialog place is held.
    void tellInstalled();
    [[nodiscard]] HttpsFetch::Options fetchOptions() const;

    Dependencies m_dependencies;
    QNetworkAccessManager *m_network;
    std::shared_ptr<InstallerTrustCheck> m_trustCheck;
    std::unique_ptr<QTimer> m_periodicTimer;
    QPointer<UpdateDialogs> m_dialogContext;
    bool m_hasDialogContext = false;
    bool m_running = false;
    bool m_downloading = false;
    // The newest version an installer put in place during this run, and one the person has not been told of.
    std::optional<QString> m_installedVersion;
    std::optional<QString> m_untoldInstalled;
};
}
