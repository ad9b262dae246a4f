/*
 * Runs the update service end to end against local web servers, minisign signatures and
 * shell-script installers, then compares the events, log entries, dialogs, requests and files that
 * come out. initTestCase makes what all tests share: certificates, two key pairs, an https and an
 * http server, and the fakes given to Platform. init then resets that state and makes fresh
 * analytics, dialogs and a service for each data row. A test first puts files into m_files with
 * publish and adjusts settings through the fakes, then runs a check and waits for downloadEnded
 * before reading results. The installer script writes m_marker when it runs, so that file's
 * existence is the proof that an installer was started.
 */
#include "filemode.h"
#include "memorysettingsstore.h"
#include "minisigncli.h"
#include "testcertificates.h"
#include "testwebserver.h"

#include "l10n/applocalizations.h"
#include "platform/platform.h"
#include "services/analyticsservice.h"
#include "services/installerfilename.h"
#include "services/installertrustcheck.h"
#include "services/installertrustchecks.h"
#include "services/isnewerversion.h"
#include "services/logservice.h"
#include "services/recordinganalyticsclient.h"
#include "services/updatedialogs.h"
#include "services/updateservice.h"
#include "services/updatesettings.h"
#include "services/versionfromaddress.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace lumarquill;
using Event = RecordedAnalyticsEvent;

namespace
{
// The 1.0.0 in this name is the release that the tests offer: the service takes the latest version
// from the address, not from the server. It is newer than the 0.9.5+3 set in init, so a check
// finds an update unless a test changes one of the two. The expected texts repeat 1.0.0 literally
// and must change with it.
const QString installerName = QStringLiteral("Lumarquill-linux-v1.0.0.run");

// Two of the four folders can be set by a test; the other two report that they do not exist. The
// values are read at each call, so a change made through m_folders reaches a service that already
// exists.
class TestFolders : public KnownFolders
{
public:
    // Set once in initTestCase, before the log service starts, and left alone afterwards.
    std::optional<QString> documentsFolder;
    // Pointed at a new, empty folder by init for each data row, so downloadFolders counts only
    // what the current row left behind.
    std::optional<QString> tempFolder;

    std::optional<QString> applicationSupport() const override { return std::nullopt; }
    std::optional<QString> documents() const override { return documentsFolder; }
    std::optional<QString> downloads() const override { return std::nullopt; }
    std::optional<QString> temp() const override { return tempFolder; }
};

// Parses productVersion anew at each call, so a test can change the running version while a
// service is alive, as upgradeRunsTheSignedInstaller does. "0.9.5+3" is reported as 0.9.5, and an
// empty string makes the version unavailable.
class FixedAppVersion : public AppVersion
{
public:
    QString productVersion;
    AppVersionInfo current() const override { return AppVersionInfo::fromProductVersion(productVersion); }
};

// Answers the update dialogs as the test says, and notes each dialog action between the analytics events
// that came before it, so a test can check the order of both together.
class ScriptedUpdateDialogs : public UpdateDialogs
{
public:
    // Needs the same client that the service reports to, because note() places each action by the
    // number of events that client holds. init therefore installs the client first and makes the
    // dialogs after it.
    explicit ScriptedUpdateDialogs(std::shared_ptr<RecordingAnalyticsClient> analytics)
        : m_analytics(std::move(analytics))
    {
    }

    // Reads texts at the moment of the call, so a test can switch the language on an existing
    // object before it starts a check.
    AppLocalizations localizations() const override { return texts; }

    std::unique_ptr<UpgradeOfferDialog> showUpgradeOffer(const OfferTexts &offer) override
    {
        // Kept apart from the timeline, because the noted line holds only the texts and labels of
        // the offer and would not show whether the person had asked.
        offersAsked.append(offer.asked);
        // Title, message and both labels go into one line, so a single comparison covers the whole
        // wording and the order of the buttons.
        note(QStringLiteral("offer: ") + offer.title + QStringLiteral(" | ") + offer.message + QStringLiteral(" | ") + offer.laterLabel
             + QStringLiteral(" | ") + offer.upgradeLabel);
        // The returned dialog keeps a plain pointer to this object and writes to it on close(), so
        // this object must live as long as a dialog can still be closed.
        return std::make_unique<Offer>(this);
    }

    std::unique_ptr<OpenUpdateDialog> showDownloadProgress(const QString &title, const QString &message, const QString &cancelLabel,
                                                           std::function<void()> cancel) override
    {
        cancelLabel_ = cancelLabel;
        // Held so that a test can press Cancel itself. Nothing clears it when the progress dialog
        // closes; it belongs to the last progress dialog shown.
        cancelDownload = std::move(cancel);
        note(QStringLiteral("progress: ") + title + QStringLiteral(" | ") + message);
        return std::make_unique<Closable>(this, QStringLiteral("progress closed"));
    }

    void showDownloadFailure(const QString &title, const QString &message) override
    {
        note(QStringLiteral("failure: ") + title + QStringLiteral(" | ") + message);
    }

    // Notices are collected apart from the other actions, so neither timeline() nor
    // showedAnything() knows of them. A test that cares about notices has to look at this list.
    void showNotice(const QString &text) override { notices.append(text); }

    // The event names with the dialog actions, in brackets, where they happened.
    [[nodiscard]] QStringList timeline() const
    {
        // Merges two lists by position: an action noted when n events existed goes in front of
        // event n. With events A, B and actions x noted at 1 and y at 2, the result is A, [x], B,
        // [y]. The loop runs one step past the last event, or y would be lost. An action whose
        // number is greater than the present event count is left out along with those after it, so
        // a test that clears the analytics after a dialog was shown cannot use the timeline.
        QStringList result;
        const QStringList events = m_analytics->eventNames();
        qsizetype action = 0;
        for (qsizetype i = 0; i <= events.size(); ++i) {
            while (action < m_actions.size() && m_actions[action].first == i)
                result << u'[' + m_actions[action++].second + u']';
            if (i < events.size())
                result << events[i];
        }
        return result;
    }
    [[nodiscard]] bool showedAnything() const { return !m_actions.isEmpty(); }

    AppLocalizations texts = AppLocalizations::english();
    std::optional<bool> answer; // true: Upgrade, false: Later, nothing: gone without an answer
    QStringList notices;
    QList<bool> offersAsked; // for each offer shown, whether the person had asked for the check
    std::function<void()> cancelDownload; // the Cancel button of the last progress dialog
    QString cancelLabel_;

private:
    // One class serves the progress dialog and, through Offer, the upgrade offer; they differ only
    // in the text noted on closing. Only close() makes a note. A dialog that is destroyed without
    // being closed leaves no trace, and a timeline expecting "[... closed]" then fails.
    class Closable : public UpgradeOfferDialog
    {
    public:
        Closable(ScriptedUpdateDialogs *owner, QString closing)
            : m_owner(owner)
            , m_closing(std::move(closing))
        {
        }
        void close() override { m_owner->note(m_closing); }
        // Finishes without waiting, so the person's decision is there as soon as it is asked for.
        // It has to be set in the owner before the check starts.
        QCoro::Task<std::optional<bool>> answer() override { co_return m_owner->answer; }

    private:
        ScriptedUpdateDialogs *m_owner;
        QString m_closing;
    };

    class Offer : public Closable
    {
    public:
        explicit Offer(ScriptedUpdateDialogs *owner)
            : Closable(owner, QStringLiteral("offer closed"))
        {
        }
    };

    // Stores how many events had been recorded before the action. For an offer shown after four
    // events the number is 4, which puts it between the fourth event, upgrade_dialog_shown, and
    // the one reporting the choice.
    void note(const QString &action) { m_actions.append({m_analytics->eventNames().size(), action}); }

    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
    QList<QPair<qsizetype, QString>> m_actions;
};

// Stands in for the signature check: trusts everything, and notes what it was shown, as it was at that moment.
// A trust check with a fixed verdict that counts how often it was asked.
class FixedTrustCheck : public InstallerTrustCheck
{
public:
    // No value means that the installer is trusted; a text is the reason for refusing it and is
    // handed back unchanged.
    explicit FixedTrustCheck(std::optional<QString> verdict)
        : m_verdict(std::move(verdict))
    {
    }
    // Read by the test after the run through its own shared pointer. A 0 proves that an earlier
    // refusal ended the chain before this check was reached.
    int asked = 0;

    QCoro::Task<std::optional<QString>> check(QString, QUrl) override
    {
        ++asked;
        co_return m_verdict;
    }

private:
    std::optional<QString> m_verdict;
};

// Looks at the file and its folder during the check, because the file's mode changes later:
// eachDownloadInAPrivateFolder expects 0600 here and 0700 after the run. It accepts whatever it is
// given, so a test using it can publish an installer without a signature.
class ObservingTrustCheck : public InstallerTrustCheck
{
public:
    struct Seen {
        QString path;
        // The -1 is no valid mode, so an entry that was not filled in cannot match an expected
        // value such as 0600.
        int fileMode = -1;
        int folderMode = -1;
    };
    QList<Seen> seen;

    QCoro::Task<std::optional<QString>> check(QString filePath, QUrl) override
    {
        seen.append({filePath, mode(filePath), mode(QFileInfo(filePath).absolutePath())});
        co_return std::nullopt;
    }

    static int mode(const QString &path) { return fileMode(path); }
};

// A file that cannot be opened gives the same empty result as an empty file. Callers compare with
// content that is not empty, so an absent file shows up as a failed comparison.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces any earlier content and reports a short write as failure. The file is closed when the
// function returns, so minisign or a later read can open it at once.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
}

// The fixture outlives the single tests. What init does not reset carries over from one data row
// to the next, so a new member that a test changes needs its reset there.
class TestUpdateService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void versionFromAddressTable_data();
    void versionFromAddressTable();
    void isNewerVersionTable_data();
    void isNewerVersionTable();
    void installerFileNameTable_data();
    void installerFileNameTable();

    void periodicChecks();
    void nothingNewer_data();
    void nothingNewer();
    void versionUnavailable_data();
    void versionUnavailable();
    void offerInTheCurrentLanguage_data();
    void offerInTheCurrentLanguage();
    void upgradeRunsTheSignedInstaller_data();
    void upgradeRunsTheSignedInstaller();
    void untrustedInstallerNeverRuns_data();
    void untrustedInstallerNeverRuns();
    void failedDownload_data();
    void failedDownload();
    void offerWithoutItsWindow();
    void oneDownloadAtATime();
    void eachDownloadInAPrivateFolder();
    void builtInKeyComesFirst_data();
    void builtInKeyComesFirst();
    void certificateAuthoritiesFromTheSettings_data();
    void certificateAuthoritiesFromTheSettings();
    void installedVersionIsNotOfferedAgain_data();
    void installedVersionIsNotOfferedAgain();
    void onlyAnAskedOfferTakesTheKeyboard();
    void downloadEndsByDeadlineOrCancel_data();
    void downloadEndsByDeadlineOrCancel();
    void everyTrustCheckMustPass_data();
    void everyTrustCheckMustPass();

private:
    // Ours and OtherKey pick the key pair and OursLegacy the older signature format. None leaves
    // the .minisig path unanswered (404), while Garbage publishes a page that is not a signature.
    // The distinction matters because each leads to its own error text.
    enum class Signature { Ours, OursLegacy, OtherKey, None, Garbage };

    // Serves installer bytes at /files/<installerName>, signed as asked: the signature made over signedBytes, as a
    // file named signedName, with minisign's own trusted comment unless trustedComment is given.
    void publish(const QByteArray &servedBytes, Signature signature, const QByteArray &signedBytes = {},
                 const QString &signedName = installerName, const QString &trustedComment = QString());
    // The default of 3 is a failing status. Tests that expect update_installation_completed run
    // with it, which shows that the event tells of the installer having run and not of its
    // success. Only installedVersionIsNotOfferedAgain passes 0.
    [[nodiscard]] QByteArray installerScript(int exitCode = 3) const;
    [[nodiscard]] QString address(const QByteArray &path) const { return QString::fromLatin1(m_https->origin() + path); }
    // Where the installer's name lies in the shared temporary folder, which downloads never use.
    [[nodiscard]] QString sharedInstallerPath() const { return m_folders->tempFolder.value() + u'/' + installerName; }
    // The installer's path as the download reported it ("file_path" of update_download_completed).
    [[nodiscard]] QString downloadedPath() const;
    // The download folders in the temporary folder.
    [[nodiscard]] QStringList downloadFolders() const;
    // Makes a service that trusts the test server's authority and has no key built in, then lets
    // change alter those dependencies. A test that replaces m_service this way must hand over the
    // dialogs afterwards, since the new service has none.
    [[nodiscard]] std::unique_ptr<UpdateService> serviceWith(const std::function<void(UpdateService::Dependencies &)> &change) const;
    // The log entries written since the test began, "LEVEL: text" with any further lines of the entry.
    [[nodiscard]] QStringList logEntries() const;
    [[nodiscard]] QStringList logHeadlines() const;
    [[nodiscard]] bool downloadEnded() const;
    void checkErrorEntry(const QString &headline, const QString &error) const;

    // Lives for the whole run and holds the certificates and key pairs. Files of a single data row
    // belong in m_testDir, which init replaces.
    QTemporaryDir m_caseDir;
    TestCertificates m_certificates;
    minisigncli::KeyPair m_ours;
    minisigncli::KeyPair m_other;
    std::unique_ptr<TestWebServer> m_https;
    std::unique_ptr<TestWebServer> m_http;
    QMap<QByteArray, QByteArray> m_files; // path under /files/ -> body

    // These three point at objects that Platform owns after initTestCase. They stay valid only as
    // long as no test gives Platform another folder, settings or version object.
    TestFolders *m_folders = nullptr;
    MemorySettingsStore *m_settings = nullptr;
    FixedAppVersion *m_version = nullptr;

    std::unique_ptr<QTemporaryDir> m_testDir;
    // The path that the installer script writes to. It lies in the folder of the current data row,
    // so a file left by an earlier row cannot be mistaken for a run in this one.
    QString m_marker;
    // Byte offset into the one log file that all tests write to; logEntries starts reading there.
    qint64 m_logStart = 0;
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
    std::unique_ptr<ScriptedUpdateDialogs> m_dialogs;
    std::unique_ptr<UpdateService> m_service;
};

void TestUpdateService::initTestCase()
{
    QVERIFY(m_caseDir.isValid());
    // The certificate and key helpers return an empty text on success and the reason otherwise,
    // which is why emptiness is what gets verified and the text becomes the failure message.
    const QString certificates = m_certificates.create(m_caseDir.path());
    QVERIFY2(certificates.isEmpty(), qPrintable(certificates));
    const QString ours = minisigncli::generate(m_caseDir.path(), QStringLiteral("ours"), &m_ours);
    QVERIFY2(ours.isEmpty(), qPrintable(ours));
    const QString other = minisigncli::generate(m_caseDir.path(), QStringLiteral("other"), &m_other);
    QVERIFY2(other.isEmpty(), qPrintable(other));

    // The plain server stands where a redirect to http would lead; nothing should ever reach it.
    m_http = std::make_unique<TestWebServer>(std::nullopt, [this](const QByteArray &path) {
        // sizeof counts the closing zero byte of the literal, so one is taken off to get the
        // prefix length: 8 - 1 = 7 turns "/files/a.run" into "a.run". This server hands out the
        // real installer too, so a client that did follow a redirect to http would get a usable
        // file and the test would notice.
        return TestWebServer::Response {200, m_files.value(path.mid(qsizetype(sizeof("/files/") - 1))), {}};
    });
    // The handler uses m_https itself. That works because it runs only when a request arrives,
    // after the assignment is done. The port is part of origin(), so redirect targets have to be
    // put together at that moment.
    m_https = std::make_unique<TestWebServer>(m_certificates.serverConfiguration(), [this](const QByteArray &path) -> TestWebServer::Response {
        // /hop/N/<name> takes exactly N redirects to /files/<name>.
        if (path.startsWith("/hop/")) {
            // "/hop/5/a.run" splits into "", "hop", "5" and "a.run", so the count is at index 2.
            // Cutting 5 + 1 characters leaves "/a.run", and the answer points to "/hop/4/a.run".
            // At 1 the next step is "/files/a.run", which makes five redirects in all. The name is
            // carried along untouched, so an address ending in .minisig takes the same number of
            // steps.
            const QList<QByteArray> parts = path.split('/');
            const int hops = parts.value(2).toInt();
            const QByteArray rest = path.mid(qsizetype(sizeof("/hop/") - 1) + parts.value(2).size());
            const QByteArray next = hops > 1 ? QByteArray("/hop/" + QByteArray::number(hops - 1) + rest) : QByteArray("/files" + rest);
            return {302, {}, m_https->origin() + next};
        }
        if (path.startsWith("/to-http/"))
            return {302, {}, m_http->origin() + "/files/" + path.mid(qsizetype(sizeof("/to-http/") - 1))};
        // /unannounced/<name>: the file without a Content-Length; /stall/<name>: its first bytes, then silence.
        for (const QByteArray &mode : {QByteArray("/unannounced/"), QByteArray("/stall/")}) {
            if (path.startsWith(mode)) {
                // An unknown name gives status 200 with an empty body here, unlike the 404 under
                // /files/. Tests using these two paths must publish the installer first.
                TestWebServer::Response response {200, m_files.value(path.mid(mode.size())), {}};
                if (mode == "/unannounced/")
                    response.announceLength = false;
                else
                    response.stallAfter = 10;
                return response;
            }
        }
        // The name is cut out before the prefix is known to match, so it means something only once
        // the condition below has confirmed "/files/". A signature that was not published ends in
        // this 404 as well, and the service reports it as an installer without a signature.
        const QByteArray name = path.mid(qsizetype(sizeof("/files/") - 1));
        if (!path.startsWith("/files/") || !m_files.contains(name))
            return {404, "not here", {}};
        return {200, m_files.value(name), {}};
    });
    QVERIFY(m_https->isListening() && m_http->isListening());

    // Each fake is made, its plain pointer kept, and only then moved into Platform: after the move
    // the unique_ptr is empty and the pointer could no longer be taken from it.
    auto folders = std::make_unique<TestFolders>();
    folders->documentsFolder = m_caseDir.filePath(QStringLiteral("Documents"));
    m_folders = folders.get();
    Platform::instance().setKnownFolders(std::move(folders));
    auto settings = std::make_unique<MemorySettingsStore>();
    m_settings = settings.get();
    Platform::instance().setSettings(std::move(settings));
    auto version = std::make_unique<FixedAppVersion>();
    m_version = version.get();
    Platform::instance().setAppVersion(std::move(version));
    // The real launcher is used, so a trusted script is truly started as a process and its effects
    // can be checked on disk.
    Platform::instance().setProcessLauncher(std::make_unique<QProcessLauncher>());

    // Started after the fakes are in place, so whatever it asks of Platform comes from them and
    // not from the person's own folders and settings.
    LogService::instance().init();
    QVERIFY(LogService::instance().isInitialized());
}

// Qt Test calls this before each test function and again before each data row, so no row sees
// settings, published files, requests or events of the one before.
void TestUpdateService::init()
{
    // Assigning a new folder destroys the old object, which deletes the earlier row's folder with
    // its downloads, staging files and marker.
    m_testDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_testDir->isValid());
    m_folders->tempFolder = m_testDir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(*m_folders->tempFolder));
    m_marker = m_testDir->filePath(QStringLiteral("installer-ran"));

    m_settings->values.clear();
    // Our key and the direct installer address are the starting point for each test: a check would
    // offer 1.0.0, download it and accept its signature. Tests change only the part they are
    // about.
    m_settings->values.insert(UpdateSettings::publicKeyKey.toString(), m_ours.publicKeyLine());
    m_settings->values.insert(UpdateSettings::downloadAddressKey.toString(), address("/files/" + installerName.toLatin1()));
    m_version->productVersion = QStringLiteral("0.9.5+3");
    m_files.clear();
    // The servers live on between tests and collect the paths they were asked for. Without this, a
    // test that requires an empty list would fail because of requests made earlier.
    m_https->requestedPaths.clear();
    m_http->requestedPaths.clear();

    // Taken before the service is made, so whatever it logs from its creation onwards counts as
    // this test's output.
    m_logStart = QFileInfo(LogService::instance().logFilePath()).size();
    m_analytics = RecordingAnalyticsClient::install();
    m_dialogs = std::make_unique<ScriptedUpdateDialogs>(m_analytics);
    m_service = serviceWith([](UpdateService::Dependencies &) {});
}

void TestUpdateService::cleanup()
{
    // The service goes first, so it does not outlive the dialogs it was given.
    m_service.reset();
    m_dialogs.reset();
}

QByteArray TestUpdateService::installerScript(int exitCode) const
{
    // Talks on both outputs and ends with a failure status: neither may matter to the application. Notes where it
    // ran from, and the mode of that folder, so a test can tell that the checked file is the one that ran.
    const QByteArray marker = '\'' + QFile::encodeName(m_marker) + '\'';
    // The first command creates the marker with "ran" and the script's own path ($0); stat then
    // appends the folder's mode, so a run leaves three lines ending in, for example, 700. The
    // first write uses > and starts the file over, so after two runs the marker describes the last
    // one. Within one test and for one exit code the bytes are the same at each call, and tests
    // call this again to get the expected content or size.
    return "#!/bin/sh\necho installing\necho warning >&2\nprintf 'ran\\n%s\\n' \"$0\" > " + marker + "\nstat -c %a \"$(dirname \"$0\")\" >> "
        + marker + "\nexit " + QByteArray::number(exitCode) + "\n";
}

// The served bytes and the signed bytes can differ, and so can the name signed and the name
// published; this is how a changed file or a renamed older release is produced. The files are only
// placed in m_files, so publishing has to come before the check. A failed QVERIFY in here marks
// the test as failed but returns from this helper only.
void TestUpdateService::publish(const QByteArray &servedBytes, Signature signature, const QByteArray &signedBytes, const QString &signedName,
                                const QString &trustedComment)
{
    const QByteArray name = installerName.toLatin1();
    m_files.insert(name, servedBytes);
    if (signature == Signature::None)
        return;
    if (signature == Signature::Garbage) {
        // Served with status 200, so the fetch itself succeeds and the refusal has to come from
        // reading the content.
        m_files.insert(name + ".minisig", "<html>Signature coming soon</html>\n");
        return;
    }
    // Signed as the release process does: the file under its own name, so the trusted comment names it.
    const QString stagingFolder = m_testDir->filePath(QStringLiteral("release"));
    QVERIFY(QDir().mkpath(stagingFolder));
    const QString staging = stagingFolder + u'/' + signedName;
    // A null array, the default, means that the served bytes are signed. Passing other bytes gives
    // a genuine signature that does not belong to the file being downloaded.
    QVERIFY(writeBytes(staging, signedBytes.isNull() ? servedBytes : signedBytes));
    const QString signedNote = minisigncli::sign(signature == Signature::OtherKey ? m_other : m_ours, staging, signature == Signature::OursLegacy,
                                                 trustedComment);
    QVERIFY2(signedNote.isEmpty(), qPrintable(signedNote));
    // minisign leaves its output beside the staged file under signedName. It is published under
    // the installer's name instead, where the service will look for it, whatever name the trusted
    // comment holds.
    m_files.insert(name + ".minisig", readBytes(staging + QStringLiteral(".minisig")));
}

// Each line that starts with a time stamp opens a new entry, and lines without one are joined to
// the entry before. An error with its text and trace thus stays one entry. The stamp is cut off so
// that expected texts do not depend on the clock.
QStringList TestUpdateService::logEntries() const
{
    QFile file(LogService::instance().logFilePath());
    // Skips what earlier tests wrote. If the file cannot be opened or positioned, the result is an
    // empty list, which fails any comparison with expected entries.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_logStart))
        return {};
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] "));
    QStringList entries;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = stamp.match(line);
        // A line without a stamp that comes before the first entry has nothing to join and is
        // dropped.
        if (match.hasMatch())
            entries << line.mid(match.capturedLength());
        else if (!entries.isEmpty())
            entries.last() += u'\n' + line;
    }
    return entries;
}

// Leaves out error texts and stack traces, so tests can compare the whole sequence of log lines
// exactly and look into the details with checkErrorEntry.
QStringList TestUpdateService::logHeadlines() const
{
    QStringList headlines;
    for (const QString &entry : logEntries())
        headlines << entry.section(u'\n', 0, 0);
    return headlines;
}

// Looks at the first entry with this headline and requires the error text, the trace heading and
// at least one trace line, in that order. Only the start of the trace line is compared, since
// frames differ between builds. If no entry has the headline, the test fails instead of passing
// silently.
void TestUpdateService::checkErrorEntry(const QString &headline, const QString &error) const
{
    for (const QString &entry : logEntries()) {
        if (entry.section(u'\n', 0, 0) != headline)
            continue;
        const QStringList lines = entry.split(u'\n');
        // value() gives an empty string for a line that is not there, so an entry that is too
        // short fails the comparison without an access out of range.
        QCOMPARE(lines.value(1), QStringLiteral("Error: ") + error);
        QCOMPARE(lines.value(2), QStringLiteral("Stack trace:"));
        QVERIFY2(lines.value(3).startsWith(QStringLiteral("  at ")), qPrintable(entry));
        return;
    }
    QFAIL(qPrintable(QStringLiteral("no log entry ") + headline));
}

// The folder's name differs from download to download, so a test cannot predict the path and takes
// it from the event. With several downloads this is the first; with none completed it is empty,
// and a test about a refused installer has to check that before it claims the file is gone.
QString TestUpdateService::downloadedPath() const
{
    for (const Event &event : m_analytics->events()) {
        if (event.name == QStringLiteral("update_download_completed") && event.properties)
            return event.properties->value(QStringLiteral("file_path")).text();
    }
    return {};
}

QStringList TestUpdateService::downloadFolders() const
{
    // Plain files and hidden entries are included with the folders, so an empty result means that
    // nothing with the download prefix was left behind.
    return QDir(m_folders->tempFolder.value()).entryList({QStringLiteral("lumarquill-update-*")}, QDir::AllEntries | QDir::Hidden);
}

std::unique_ptr<UpdateService> TestUpdateService::serviceWith(const std::function<void(UpdateService::Dependencies &)> &change) const
{
    UpdateService::Dependencies dependencies;
    // Without the test's authority the https server's certificate would be refused. The built-in
    // key is cleared because it would take precedence over the key in the settings, and the
    // signatures here are made with keys generated for the run. change() runs last and so has the
    // final word on both.
    dependencies.tls = m_certificates.clientConfiguration();
    dependencies.builtInPublicKey.clear();
    change(dependencies);
    return std::make_unique<UpdateService>(dependencies);
}

bool TestUpdateService::downloadEnded() const
{
    // Judges by the last event only. A refused installer first reports update_installation_failed,
    // which is not in the list because update_download_error still follows it; waiting for the
    // final one keeps tests from reading events and log lines too early. The check for an empty
    // list comes first, as last() must not be called on one.
    const QStringList names = m_analytics->eventNames();
    return !names.isEmpty()
        && QStringList {QStringLiteral("update_installation_completed"), QStringLiteral("update_download_error"), QStringLiteral("update_download_failed")}
               .contains(names.last());
}

// The rows pin down the rule: in the last path segment, a hyphen or dot, an optional small v, then
// three numbers. "app.2.10.3.zip" gives 2.10.3, and "Lumarquill-v1.2.3.4.exe" gives 1.2.3, while
// an underscore or a capital V in front gives nothing.
void TestUpdateService::versionFromAddressTable_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("version"); // null: none

    QTest::newRow("default Windows address") << QStringLiteral("https://downloads.lumarquill.app/Lumarquill-win-v1.0.0.exe") << QStringLiteral("1.0.0");
    // Ties the build's default address to 1.0.0. nothingNewer and periodicChecks fall back on that
    // address and expect the same version, so a new default has to be carried over to them.
    QTest::newRow("default Linux address") << UpdateSettings::defaultDownloadAddress() << QStringLiteral("1.0.0");
    QTest::newRow("dot before the version, no v") << QStringLiteral("https://h/app.2.10.3.zip") << QStringLiteral("2.10.3");
    QTest::newRow("underscore is not a separator") << QStringLiteral("https://h/Lumarquill_v1.0.0.exe") << QString();
    QTest::newRow("capital V is not the v") << QStringLiteral("https://h/Lumarquill-V1.0.0.exe") << QString();
    QTest::newRow("two parts only") << QStringLiteral("https://h/Lumarquill-v1.0.exe") << QString();
    // The file that is verified and run is the last segment; a version in a folder is not its version.
    QTest::newRow("folder's version is not the file's") << QStringLiteral("https://h/channel-9.9.9/Lumarquill-linux-v1.0.0.run")
                                                        << QStringLiteral("1.0.0");
    QTest::newRow("folder's version, file without one") << QStringLiteral("https://h/v-2.0.0/latest.exe") << QString();
    QTest::newRow("first match in the file name wins") << QStringLiteral("https://h/Lumarquill-v1.0.0-2.0.0.exe") << QStringLiteral("1.0.0");
    QTest::newRow("fourth part left out") << QStringLiteral("https://h/Lumarquill-v1.2.3.4.exe") << QStringLiteral("1.2.3");
    QTest::newRow("no version") << QStringLiteral("https://h/latest.exe") << QString();
    QTest::newRow("IP address host is not a version") << QStringLiteral("https://127.0.0.1:8443/Lumarquill-linux-v1.0.0.run")
                                                      << QStringLiteral("1.0.0");
    QTest::newRow("version-like host name") << QStringLiteral("https://mirror-2.1.0.example.com/latest.exe") << QString();
    QTest::newRow("version in the query is not the file's") << QStringLiteral("https://h/get?file=Lumarquill-v1.2.0.exe") << QString();
    // The encoded slash does not end the segment, so the whole of "x%2FLumarquill-v1.2.0.run" is
    // the file name and its version counts.
    QTest::newRow("encoded separator in the file name") << QStringLiteral("https://h/x%2FLumarquill-v1.2.0.run") << QStringLiteral("1.2.0");
    QTest::newRow("host only") << QStringLiteral("https://10.0.0.1") << QString();
}

void TestUpdateService::versionFromAddressTable()
{
    QFETCH(QString, address);
    QFETCH(QString, version);
    // The null string in the table stands for no version at all, which the function reports as an
    // empty optional and not as an empty text.
    QCOMPARE(versionFromAddress(address), version.isNull() ? std::nullopt : std::optional(version));
}

void TestUpdateService::isNewerVersionTable_data()
{
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");

    QTest::newRow("patch") << QStringLiteral("1.0.1") << QStringLiteral("1.0.0") << true;
    // Compared as text, "10" would sort before "9" and the update would be missed; as numbers 10
    // is greater than 9.
    QTest::newRow("numbers, not text") << QStringLiteral("1.10.0") << QStringLiteral("1.9.9") << true;
    QTest::newRow("older") << QStringLiteral("1.9.9") << QStringLiteral("1.10.0") << false;
    QTest::newRow("equal") << QStringLiteral("1.0.0") << QStringLiteral("1.0.0") << false;
    QTest::newRow("missing part is 0") << QStringLiteral("2.0") << QStringLiteral("2.0.0") << false;
    QTest::newRow("missing part against 1") << QStringLiteral("2.0.1") << QStringLiteral("2.0") << true;
    QTest::newRow("pre-release counts as its release") << QStringLiteral("2.0.0-beta") << QStringLiteral("2.0.0") << false;
    QTest::newRow("build number cut") << QStringLiteral("2.0.0+5") << QStringLiteral("2.0.0") << false;
    QTest::newRow("build number with hyphen") << QStringLiteral("1.0.1+build-7") << QStringLiteral("1.0.0") << true;
    QTest::newRow("fourth part ignored") << QStringLiteral("1.0.0.9") << QStringLiteral("1.0.0") << false;
    QTest::newRow("current's fourth part ignored") << QStringLiteral("1.0.0") << QStringLiteral("1.0.0.1") << false;
    QTest::newRow("no digits is 0.0.0") << QStringLiteral("abc") << QStringLiteral("0.0.0") << false;
    QTest::newRow("anything beats no digits") << QStringLiteral("0.0.1") << QStringLiteral("beta") << true;
    QTest::newRow("non-number part is 0") << QStringLiteral("1.x.5") << QStringLiteral("1.0.4") << true;
    QTest::newRow("empty") << QString() << QString() << false;
}

void TestUpdateService::isNewerVersionTable()
{
    QFETCH(QString, latest);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(isNewerVersion(latest, current), newer);
}

// The name comes from the address and becomes a file in the download folder, so nothing in it may
// lead elsewhere. "..%2F..%2F.bashrc" decodes to "../../.bashrc", and with its separators replaced
// it is the single name ".._.._.bashrc".
void TestUpdateService::installerFileNameTable_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << QStringLiteral("https://h/dl/Lumarquill-win-v1.0.0.exe") << QStringLiteral("Lumarquill-win-v1.0.0.exe");
    QTest::newRow("query and fragment are not the name") << QStringLiteral("https://h/a.run?token=x/y#z") << QStringLiteral("a.run");
    QTest::newRow("encoded separators stay inside") << QStringLiteral("https://h/x/..%2F..%2F.bashrc") << QStringLiteral(".._.._.bashrc");
    QTest::newRow("encoded backslash") << QStringLiteral("https://h/x/..%5Cevil.exe") << QStringLiteral(".._evil.exe");
    QTest::newRow("drive colon") << QStringLiteral("https://h/C%3Aevil.exe") << QStringLiteral("C_evil.exe");
    // "%2E%2E" decodes to "..", which names the parent folder and cannot be a file, so the
    // fallback name is used. The next row gets the same name for an address that ends in a slash.
    QTest::newRow("parent folder") << QStringLiteral("https://h/files/%2E%2E") << QString::fromUtf16(installerFallbackName);
    QTest::newRow("no name") << QStringLiteral("https://h/files/") << QString::fromUtf16(installerFallbackName);
    // The decoded ending ". ." is removed. Windows drops trailing dots and spaces from file names
    // by itself, and the file on disk would then not have the name the service works with.
    QTest::newRow("trailing dots and spaces") << QStringLiteral("https://h/setup.exe.%20.") << QStringLiteral("setup.exe");
    QTest::newRow("control character") << QStringLiteral("https://h/a%0Ab.run") << QStringLiteral("a_b.run");
    QTest::newRow("non-ASCII kept") << QStringLiteral("https://h/%E6%9B%B4%E6%96%B0-v1.0.0.run") << QStringLiteral("更新-v1.0.0.run");
}

void TestUpdateService::installerFileNameTable()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(installerFileName(QUrl(address)), name);
}

void TestUpdateService::periodicChecks()
{
    // Equal to the version in the default address, so each check here ends in app_up_to_date. No
    // download begins, and the counts depend on the timer alone.
    m_version->productVersion = QStringLiteral("1.0.0+1");
    m_settings->values.remove(UpdateSettings::downloadAddressKey.toString());

    // The real interval is a day and the timer repeats; nothing waits that long here.
    UpdateService daily;
    daily.start();
    QVERIFY(daily.isRunning());
    QVERIFY(daily.periodicTimer());
    // 86400000 milliseconds are 24 * 60 * 60 * 1000, one day.
    QCOMPARE(daily.periodicTimer()->intervalAsDuration(), std::chrono::milliseconds(86400000));
    QVERIFY(daily.periodicTimer()->isActive());
    QVERIFY(!daily.periodicTimer()->isSingleShot());
    daily.dispose();
    QVERIFY(!daily.periodicTimer());
    QVERIFY(!daily.isRunning());
    // The check begun by start() outlives dispose(). Its last event is awaited before the
    // analytics are cleared, as it would otherwise land among the events counted for the second
    // service.
    QTRY_COMPARE(m_analytics->eventNames().count(QStringLiteral("app_up_to_date")), 1);
    m_analytics->clear();

    // With a short interval: one check at the start, the next only when the interval has passed.
    UpdateService::Dependencies shortInterval;
    shortInterval.checkInterval = std::chrono::milliseconds(50);
    UpdateService frequent(shortInterval);
    frequent.start();
    frequent.start(); // already running: nothing
    // Compared before the event loop gets a turn, so the first check has only announced itself. A
    // second start() that did anything would show up here as further events.
    QCOMPARE(m_analytics->eventNames(), (QStringList {QStringLiteral("update_service_started"), QStringLiteral("update_check_started")}));
    QTRY_VERIFY(m_analytics->eventNames().count(QStringLiteral("update_check_started")) >= 2);
    frequent.dispose();
    // Counted after dispose(), so a tick that came just before it is included. The wait of 200
    // milliseconds covers four intervals of 50, enough for a timer still running to raise the
    // number.
    const qsizetype checksWhenStopped = m_analytics->eventNames().count(QStringLiteral("update_check_started"));
    QCOMPARE(m_analytics->eventNames().count(QStringLiteral("update_service_stopped")), 1);
    // Stopped means no more ticks, though a check under way still finishes.
    QTest::qWait(200);
    QCOMPARE(m_analytics->eventNames().count(QStringLiteral("update_check_started")), checksWhenStopped);

    const QStringList headlines = logHeadlines();
    // One entry for each of the two services. The repeated start() of the second one must not add
    // a third.
    QCOMPARE(headlines.count(QStringLiteral("INFO: Starting update service")), 2);
    QCOMPARE(headlines.count(QStringLiteral("INFO: Disposing update service")), 2);
}

// Each case is run as an automatic and as a manual check. The two differ only at the beginning: a
// manual check leaves out the "Checking for updates" line and the update_check_started event.
void TestUpdateService::nothingNewer_data()
{
    QTest::addColumn<QString>("productVersion");
    QTest::addColumn<QString>("downloadAddress"); // null: the default
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QList<Event>>("events");

    const QString current = QStringLiteral("current_version");
    const QString latest = QStringLiteral("latest_version");
    const QStringList checking {QStringLiteral("DEBUG: Checking for updates")};
    const QList<Event> started {Event::event(QStringLiteral("update_check_started"))};
    auto upToDate = [&](const QString &version, bool manual) {
        return std::make_tuple(
            (manual ? QStringList() : checking)
                + QStringList {QStringLiteral("DEBUG: Current version: ") + version, QStringLiteral("DEBUG: Latest version from URL: 1.0.0"),
                               QStringLiteral("INFO: App is up to date")},
            (manual ? QList<Event>() : started)
                + QList<Event> {Event::event(QStringLiteral("update_check_performed"), {{current, version}}),
                                Event::event(QStringLiteral("app_up_to_date"), {{current, version}, {latest, QStringLiteral("1.0.0")}})});
    };

    for (const bool manual : {false, true}) {
        const char *kind = manual ? "manual" : "automatic";
        const auto [sameLog, sameEvents] = upToDate(QStringLiteral("1.0.0"), manual);
        QTest::addRow("%s: same version, build number cut", kind) << QStringLiteral("1.0.0+7") << QString() << manual << sameLog << sameEvents;
        const auto [shortLog, shortEvents] = upToDate(QStringLiteral("1.0"), manual);
        QTest::addRow("%s: 1.0 against 1.0.0", kind) << QStringLiteral("1.0") << QString() << manual << shortLog << shortEvents;
        const auto [longLog, longEvents] = upToDate(QStringLiteral("1.0.0.1"), manual);
        QTest::addRow("%s: 1.0.0.1 against 1.0.0", kind) << QStringLiteral("1.0.0.1") << QString() << manual << longLog << longEvents;

        // The underscore before the v keeps the version from being recognised. The check then ends
        // with a warning and its own event and does not claim that the application is up to date,
        // although 0.9.5 is older than the name suggests.
        const QString noVersion = QStringLiteral("https://downloads.lumarquill.app/Lumarquill-linux_v1.0.0.run");
        QTest::addRow("%s: no version in the address", kind)
            << QStringLiteral("0.9.5+3") << noVersion << manual
            << (manual ? QStringList() : checking)
                   + QStringList {QStringLiteral("DEBUG: Current version: 0.9.5"), QStringLiteral("WARNING: Could not extract version from URL: ") + noVersion}
            << (manual ? QList<Event>() : started)
                   + QList<Event> {Event::event(QStringLiteral("update_check_performed"), {{current, QStringLiteral("0.9.5")}}),
                                   Event::event(QStringLiteral("update_version_extraction_failed"), {{QStringLiteral("url"), noVersion}})};
    }
}

void TestUpdateService::nothingNewer()
{
    QFETCH(QString, productVersion);
    QFETCH(QString, downloadAddress);
    QFETCH(bool, manual);
    QFETCH(QStringList, log);
    QFETCH(QList<Event>, events);

    m_version->productVersion = productVersion;
    // A null address removes the entry that init made, so the service falls back on its default.
    if (downloadAddress.isNull())
        m_settings->values.remove(UpdateSettings::downloadAddressKey.toString());
    else
        m_settings->values.insert(UpdateSettings::downloadAddressKey.toString(), downloadAddress);
    // The dialogs are handed over although none is expected: without them showedAnything() would
    // be false whatever the service did.
    m_service->setDialogContext(m_dialogs.get());

    QCoro::waitFor(manual ? m_service->checkNow() : m_service->checkForUpdates());

    QCOMPARE(logHeadlines(), log);
    QCOMPARE(m_analytics->events(), events);
    QVERIFY(!m_dialogs->showedAnything()); // a check that finds nothing shows nothing, a manual one neither
    QVERIFY(m_https->requestedPaths.isEmpty());
}

// A manual check that fails has its own headline and sends no event, whereas an automatic one
// reports update_check_failed with the error text.
void TestUpdateService::versionUnavailable_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QList<Event>>("events");

    const QString failure = QStringLiteral("The application's own version is not available");
    QTest::newRow("automatic") << false << QStringList {QStringLiteral("DEBUG: Checking for updates"), QStringLiteral("ERROR: Error checking for updates")}
                               << QList<Event> {Event::event(QStringLiteral("update_check_started")),
                                                Event::event(QStringLiteral("update_check_failed"), {{QStringLiteral("error"), failure}})};
    QTest::newRow("manual") << true << QStringList {QStringLiteral("ERROR: Manual update check failed")} << QList<Event>();
}

void TestUpdateService::versionUnavailable()
{
    QFETCH(bool, manual);
    QFETCH(QStringList, log);
    QFETCH(QList<Event>, events);

    // An empty product version is how the fake says that the version is not known. The check has
    // to end in a logged error, since nothing can be compared without it.
    m_version->productVersion.clear();
    QCoro::waitFor(manual ? m_service->checkNow() : m_service->checkForUpdates());

    QCOMPARE(logHeadlines(), log);
    checkErrorEntry(log.last(), QStringLiteral("The application's own version is not available"));
    QCOMPARE(m_analytics->events(), events);
}

void TestUpdateService::offerInTheCurrentLanguage_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("offer");

    QTest::newRow("English") << false
                             << QStringLiteral("offer: New Version Available | Version 1.0.0 is available. Would you like to upgrade now? | Later | Upgrade");
    QTest::newRow("Chinese") << true << QStringLiteral("offer: 有新版本可用 | 版本 1.0.0 已发布，是否立即升级？ | 稍后 | 立即升级");
}

void TestUpdateService::offerInTheCurrentLanguage()
{
    QFETCH(bool, chinese);
    QFETCH(QString, offer);

    publish(installerScript(), Signature::Ours);
    m_dialogs->texts = chinese ? AppLocalizations::chinese() : AppLocalizations::english();
    // Answers Later. No download follows, so the whole course is over when the check returns.
    m_dialogs->answer = false;
    m_service->setDialogContext(m_dialogs.get());

    QCoro::waitFor(m_service->checkForUpdates());

    const QString version = QStringLiteral("version");
    QCOMPARE(m_analytics->events(),
             (QList<Event> {Event::event(QStringLiteral("update_check_started")),
                            Event::event(QStringLiteral("update_check_performed"), {{QStringLiteral("current_version"), QStringLiteral("0.9.5")}}),
                            Event::event(QStringLiteral("new_version_available"),
                                  {{QStringLiteral("current_version"), QStringLiteral("0.9.5")}, {QStringLiteral("new_version"), QStringLiteral("1.0.0")}}),
                            Event::event(QStringLiteral("upgrade_dialog_shown"), {{version, QStringLiteral("1.0.0")}}),
                            Event::event(QStringLiteral("upgrade_later_selected"), {{version, QStringLiteral("1.0.0")}})}));
    // The first three entries are the events already compared above. What matters here is the
    // order: the event announcing the dialog comes before the dialog itself, and the choice is
    // reported before the dialog is closed.
    QCOMPARE(m_dialogs->timeline().mid(3),
             (QStringList {QStringLiteral("upgrade_dialog_shown"), u'[' + offer + u']', QStringLiteral("upgrade_later_selected"),
                           QStringLiteral("[offer closed]")}));
    QCOMPARE(logHeadlines(),
             (QStringList {QStringLiteral("DEBUG: Checking for updates"), QStringLiteral("DEBUG: Current version: 0.9.5"),
                           QStringLiteral("DEBUG: Latest version from URL: 1.0.0"), QStringLiteral("INFO: New version available: 1.0.0")}));
    // Later means later: nothing is fetched until the next check.
    QTest::qWait(100);
    // The pause before this gives a download begun by mistake time to reach the server or create
    // its folder.
    QVERIFY(m_https->requestedPaths.isEmpty());
    QVERIFY(downloadFolders().isEmpty());
}

void TestUpdateService::upgradeRunsTheSignedInstaller_data()
{
    QTest::addColumn<QByteArray>("addressPath");
    QTest::addColumn<bool>("legacySignature");
    QTest::addColumn<bool>("withDialogs");
    QTest::addColumn<QString>("inTheWay"); // what already has the installer's name: "", "file", "link"
    QTest::addColumn<bool>("disposeDuringDownload");

    const QByteArray direct = "/files/" + installerName.toLatin1();
    QTest::newRow("prehashed signature") << direct << false << true << QString() << false;
    QTest::newRow("legacy signature") << direct << true << true << QString() << false;
    // Five redirects are still followed; failedDownload has the row with six, which is refused.
    // Together they fix the limit on both sides.
    QTest::newRow("five redirects") << "/hop/5/" + installerName.toLatin1() << false << true << QString() << false;
    QTest::newRow("no dialog place: nothing is asked or shown") << direct << false << false << QString() << false;
    QTest::newRow("partial file of an earlier try") << direct << false << true << QStringLiteral("file") << false;
    QTest::newRow("link planted under the name") << direct << false << true << QStringLiteral("link") << false;
    QTest::newRow("service disposed while downloading") << direct << false << true << QString() << true;
}

void TestUpdateService::upgradeRunsTheSignedInstaller()
{
    QFETCH(QByteArray, addressPath);
    QFETCH(bool, legacySignature);
    QFETCH(bool, withDialogs);
    QFETCH(QString, inTheWay);
    QFETCH(bool, disposeDuringDownload);

    const QByteArray script = installerScript();
    publish(script, legacySignature ? Signature::OursLegacy : Signature::Ours);
    const QString downloadAddress = address(addressPath);
    m_settings->values.insert(UpdateSettings::downloadAddressKey.toString(), downloadAddress);
    // The target of the planted link. Were the download written to the shared path, it would go
    // through the link and replace this text.
    const QString victim = m_testDir->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, "keep me"));
    // The old file is made three times as long as the script, so any reuse of it would show in
    // either its content or its length.
    if (inTheWay == QStringLiteral("file"))
        QVERIFY(writeBytes(sharedInstallerPath(), QByteArray(script.size() * 3, 'J')));
    else if (inTheWay == QStringLiteral("link"))
        QVERIFY(QFile::link(victim, sharedInstallerPath()));
    // The rows without dialogs leave the service with no place to ask in, and it then installs
    // directly. m_dialogs still exists and its timeline is compared later; it then holds the
    // events alone.
    if (withDialogs) {
        m_dialogs->answer = true;
        m_service->setDialogContext(m_dialogs.get());
    }

    if (disposeDuringDownload) {
        // Running, with the start's own check behind it (up to date then), before the release appears.
        m_version->productVersion = QStringLiteral("1.0.0");
        m_service->start();
        QTRY_VERIFY(m_analytics->eventNames().contains(QStringLiteral("app_up_to_date")));
        m_analytics->clear();
        m_logStart = QFileInfo(LogService::instance().logFilePath()).size();
        m_version->productVersion = QStringLiteral("0.9.5+3");
    }
    // With dialogs, the returned task ends before the download does. This is what lets dispose()
    // below arrive in the middle of one, and why the end is then awaited separately. The 30
    // seconds are an upper limit; the wait stops as soon as the final event is there.
    QCoro::waitFor(m_service->checkForUpdates());
    if (disposeDuringDownload)
        m_service->dispose();
    QTRY_VERIFY_WITH_TIMEOUT(downloadEnded(), 30000);

    // It ran from its own folder, private to this user, and stays there after running.
    const QString path = downloadedPath();
    QCOMPARE(downloadFolders().size(), 1);
    QCOMPARE(QFileInfo(path).absolutePath(), *m_folders->tempFolder + u'/' + downloadFolders().first());
    // The second line is the path the script saw as its own. Its being equal to the reported path
    // proves that the downloaded file ran and not a copy of it; 700 means that only the owner can
    // enter its folder.
    QCOMPARE(QString::fromUtf8(readBytes(m_marker)).split(u'\n', Qt::SkipEmptyParts), (QStringList {QStringLiteral("ran"), path, QStringLiteral("700")}));
    QCOMPARE(readBytes(path), script);
    // Whatever lay under the installer's name in the shared temporary folder is neither used nor touched.
    if (inTheWay == QStringLiteral("file"))
        QCOMPARE(readBytes(sharedInstallerPath()), QByteArray(script.size() * 3, 'J'));
    else if (inTheWay == QStringLiteral("link"))
        QVERIFY(QFileInfo(sharedInstallerPath()).isSymLink());
    QCOMPARE(readBytes(victim), QByteArray("keep me"));

    const QString version = QStringLiteral("version");
    // Put together in the order in which the service reports. The rows with dialogs add only the
    // two events about the offer, so both ways are held to the same course from the download on.
    QList<Event> expected {
        Event::event(QStringLiteral("update_check_started")),
        Event::event(QStringLiteral("update_check_performed"), {{QStringLiteral("current_version"), QStringLiteral("0.9.5")}}),
        Event::event(QStringLiteral("new_version_available"),
              {{QStringLiteral("current_version"), QStringLiteral("0.9.5")}, {QStringLiteral("new_version"), QStringLiteral("1.0.0")}}),
    };
    if (withDialogs)
        expected << Event::event(QStringLiteral("upgrade_dialog_shown"), {{version, QStringLiteral("1.0.0")}})
                 << Event::event(QStringLiteral("upgrade_now_selected"), {{version, QStringLiteral("1.0.0")}});
    expected << Event::event(QStringLiteral("update_download_started"), {{QStringLiteral("url"), downloadAddress}})
             << Event::event(QStringLiteral("update_download_completed"), {{QStringLiteral("file_path"), path}, {QStringLiteral("file_size"), script.size()}})
             << Event::event(QStringLiteral("update_installation_started"), {{QStringLiteral("file_path"), path}})
             << Event::event(QStringLiteral("update_installation_completed"), {{QStringLiteral("platform"), QStringLiteral("linux")}});
    // Complete as it stands: although the script ends with status 3 and writes to both outputs, no
    // warning or error line may appear.
    QStringList log {QStringLiteral("DEBUG: Checking for updates"), QStringLiteral("DEBUG: Current version: 0.9.5"),
                     QStringLiteral("DEBUG: Latest version from URL: 1.0.0"), QStringLiteral("INFO: New version available: 1.0.0"),
                     QStringLiteral("INFO: Starting download from: ") + downloadAddress, QStringLiteral("INFO: Download completed: ") + path,
                     QStringLiteral("INFO: Installing update from: ") + path, QStringLiteral("INFO: Running installer: ") + path};
    QStringList timeline {QStringLiteral("update_check_started"), QStringLiteral("update_check_performed"), QStringLiteral("new_version_available")};
    if (withDialogs)
        timeline << QStringLiteral("upgrade_dialog_shown")
                 << QStringLiteral("[offer: New Version Available | Version 1.0.0 is available. Would you like to upgrade now? | Later | Upgrade]")
                 << QStringLiteral("upgrade_now_selected") << QStringLiteral("[offer closed]") << QStringLiteral("update_download_started")
                 << QStringLiteral("[progress: Downloading Update | Please wait while the update is being downloaded...]")
                 << QStringLiteral("update_download_completed") << QStringLiteral("[progress closed]");
    else
        timeline << QStringLiteral("update_download_started") << QStringLiteral("update_download_completed");
    timeline << QStringLiteral("update_installation_started") << QStringLiteral("update_installation_completed");

    QList<Event> events = m_analytics->events();
    QStringList headlines = logHeadlines();
    QStringList shown = m_dialogs->timeline();
    if (disposeDuringDownload) {
        // The stop came while the download was under way, and the download went on to the end.
        const QStringList names = m_analytics->eventNames();
        // indexOf gives -1 for an event that was not recorded, so the comparison fails also when
        // the stop was not reported at all.
        QVERIFY(names.indexOf(QStringLiteral("update_service_stopped")) > names.indexOf(QStringLiteral("update_download_started")));
        // Where exactly the stop falls between the download's events depends on timing. Once its
        // order is checked, its traces are taken out of the events, the timeline and the log, so
        // that the rest can be compared with the same lists as in the other rows.
        events.removeAll(Event::event(QStringLiteral("update_service_stopped")));
        shown.removeAll(QStringLiteral("update_service_stopped"));
        QCOMPARE(headlines.removeAll(QStringLiteral("INFO: Disposing update service")), 1);
    }
    QCOMPARE(events, expected);
    QCOMPARE(headlines, log);
    QCOMPARE(shown, timeline);
    // The signature sits next to the installer, reached through the same redirects.
    QCOMPARE(m_https->requestedPaths.first(), addressPath);
    // The suffix is added to the configured address and not to the address where the redirects
    // ended. For five redirects the request is "/hop/5/" with the name and ".minisig", and it is
    // made once.
    QCOMPARE(m_https->requestedPaths.count(addressPath + ".minisig"), 1);
}

void TestUpdateService::untrustedInstallerNeverRuns_data()
{
    QTest::addColumn<int>("signature");
    QTest::addColumn<QByteArray>("signedBytes"); // null: the served installer itself
    QTest::addColumn<QString>("trustedKey"); // null: our key
    QTest::addColumn<QString>("signedName"); // the name the file was signed under
    QTest::addColumn<QString>("trustedComment"); // null: minisign's own, which names the signed file
    QTest::addColumn<QString>("error");

    // Signed in place of the script that is served. The signature is genuine and made with our
    // key, but for different bytes.
    const QByteArray genuine = "#!/bin/sh\necho the real installer\n";
    const QString name = installerName;
    const QString unnamed = QStringLiteral("The signature's trusted comment does not name the file ") + name;
    QTest::newRow("file changed after signing") << int(Signature::Ours) << genuine << QString() << name << QString()
                                                << QStringLiteral("The installer's signature is not valid");
    QTest::newRow("signed by another key") << int(Signature::OtherKey) << QByteArray() << QString() << name << QString()
                                           << QStringLiteral("The installer is signed with a key that is not trusted");
    // The status is known here, while the server's address is filled in for %1 by the test.
    QTest::newRow("no signature published") << int(Signature::None) << QByteArray() << QString() << name << QString()
                                            << QStringLiteral("The installer has no signature (status code 404 for %1)");
    QTest::newRow("signature file is not one") << int(Signature::Garbage) << QByteArray() << QString() << name << QString()
                                               << QStringLiteral("The signature file does not have the four lines of a minisign signature");
    QTest::newRow("no trusted key configured") << int(Signature::Ours) << QByteArray() << QStringLiteral("") << name << QString()
                                               << QStringLiteral("No trusted public key is configured");
    // A genuine older release, signature and all, put up under the newer release's name.
    QTest::newRow("older release under the new name") << int(Signature::Ours) << QByteArray() << QString()
                                                      << QStringLiteral("Lumarquill-linux-v0.9.0.run") << QString() << unnamed;
    QTest::newRow("older release, legacy signature") << int(Signature::OursLegacy) << QByteArray() << QString()
                                                     << QStringLiteral("Lumarquill-linux-v0.9.0.run") << QString() << unnamed;
    // The trusted comment holds the published name as the end of "old-" plus that name. A search
    // for the name anywhere in the comment would accept it, so the file name has to match as a
    // whole.
    QTest::newRow("the name inside a longer name") << int(Signature::Ours) << QByteArray() << QString() << QStringLiteral("old-") + name
                                                   << QString() << unnamed;
    // Both key and bytes are right in this row. A valid signature is not enough when it does not
    // say which file it was made for.
    QTest::newRow("trusted comment without a file name") << int(Signature::Ours) << QByteArray() << QString() << name
                                                         << QStringLiteral("Lumarquill release") << unnamed;
}

void TestUpdateService::untrustedInstallerNeverRuns()
{
    QFETCH(int, signature);
    QFETCH(QByteArray, signedBytes);
    QFETCH(QString, trustedKey);
    QFETCH(QString, signedName);
    QFETCH(QString, trustedComment);
    QFETCH(QString, error);

    const QByteArray script = installerScript();
    publish(script, Signature(signature), signedBytes, signedName, trustedComment);
    if (!trustedKey.isNull())
        m_settings->values.insert(UpdateSettings::publicKeyKey.toString(), trustedKey);
    const QString downloadAddress = address("/files/" + installerName.toLatin1());
    // Only the text about a signature that was not found contains %1; the others pass through
    // unchanged.
    error.replace(QStringLiteral("%1"), downloadAddress + QStringLiteral(".minisig"));
    m_dialogs->answer = true;
    m_service->setDialogContext(m_dialogs.get());

    QCoro::waitFor(m_service->checkForUpdates());
    QTRY_VERIFY_WITH_TIMEOUT(downloadEnded(), 30000);

    const QString path = downloadedPath();
    // Shows that the download had completed before the refusal. Without this, the checks that the
    // file is gone would also hold for a download that never took place.
    QVERIFY(!path.isEmpty());
    QVERIFY(!QFile::exists(m_marker));
    // A refused installer is not left lying around, nor its folder.
    QVERIFY(!QFile::exists(path));
    QVERIFY(downloadFolders().isEmpty());
    const QString platform = QStringLiteral("linux");
    // Skips the five events up to upgrade_now_selected. The same error is reported twice, first as
    // the failed installation and then as the failed update, and both must carry the full reason.
    QCOMPARE(m_analytics->events().mid(5),
             (QList<Event> {Event::event(QStringLiteral("update_download_started"), {{QStringLiteral("url"), downloadAddress}}),
                            Event::event(QStringLiteral("update_download_completed"),
                                  {{QStringLiteral("file_path"), path}, {QStringLiteral("file_size"), script.size()}}),
                            Event::event(QStringLiteral("update_installation_started"), {{QStringLiteral("file_path"), path}}),
                            Event::event(QStringLiteral("update_installation_failed"), {{QStringLiteral("error"), error}, {QStringLiteral("platform"), platform}}),
                            Event::event(QStringLiteral("update_download_error"), {{QStringLiteral("error"), error}})}));
    QCOMPARE(logHeadlines().mid(4),
             (QStringList {QStringLiteral("INFO: Starting download from: ") + downloadAddress, QStringLiteral("INFO: Download completed: ") + path,
                           QStringLiteral("INFO: Installing update from: ") + path, QStringLiteral("ERROR: Error installing update"),
                           QStringLiteral("ERROR: Error downloading update")}));
    checkErrorEntry(QStringLiteral("ERROR: Error installing update"), error);
    checkErrorEntry(QStringLiteral("ERROR: Error downloading update"), error);
    // Nine entries come before: seven events and dialog actions up to the closed offer, then the
    // start of the download and its progress dialog. The progress dialog closes before the
    // installation begins, so the failure dialog stands alone, and it does not show the technical
    // reason.
    QCOMPARE(m_dialogs->timeline().mid(9),
             (QStringList {QStringLiteral("update_download_completed"), QStringLiteral("[progress closed]"), QStringLiteral("update_installation_started"),
                           QStringLiteral("update_installation_failed"), QStringLiteral("update_download_error"),
                           QStringLiteral("[failure: Download Failed | An error occurred while downloading the update. Please try again later.]")}));
}

// Each row stops the download at a different point. Where the text comes from the network library
// or depends on it, the error column is left null and the test only requires that some reason is
// reported.
void TestUpdateService::failedDownload_data()
{
    QTest::addColumn<QString>("downloadAddress"); // "%1": the https origin, "%2": the http origin
    QTest::addColumn<bool>("trustTestAuthority");
    QTest::addColumn<qint64>("maxSize"); // the largest installer taken; 0: the build's
    QTest::addColumn<int>("idleMilliseconds"); // how long the download may go without a byte; 0: the default minute
    QTest::addColumn<int>("status"); // 0: a failure without an answer
    QTest::addColumn<QString>("error"); // the failure text when it is known exactly; "%3": the installer's size

    const QString name = installerName;
    // The name has to contain a version although no such file exists. Without one, the check would
    // end before it ever asked the server.
    QTest::newRow("not found") << QStringLiteral("%1/files/missing-v1.0.0.run") << true << qint64(0) << 0 << 404 << QString();
    QTest::newRow("redirect from https to http") << QStringLiteral("%1/to-http/") + name << true << qint64(0) << 0 << 0 << QString();
    QTest::newRow("six redirects") << QStringLiteral("%1/hop/6/") + name << true << qint64(0) << 0 << 0 << QString();
    QTest::newRow("plain http address") << QStringLiteral("%2/files/") + name << true << qint64(0) << 0 << 0
                                        << QStringLiteral("Only https addresses are downloaded; refused: %2/files/") + name;
    QTest::newRow("certificate from an authority not trusted") << QStringLiteral("%1/files/") + name << false << qint64(0) << 0 << 0 << QString();
    // The script is longer than 64 bytes. With an announced length the service can refuse it up
    // front and name the size; in the next row the length is not announced, so the limit is
    // noticed only as data comes in and the message has no size.
    QTest::newRow("announced size over the limit") << QStringLiteral("%1/files/") + name << true << qint64(64) << 0 << 0
                                                   << QStringLiteral("The download is %3 bytes, more than the 64 bytes allowed");
    QTest::newRow("unannounced size over the limit") << QStringLiteral("%1/unannounced/") + name << true << qint64(64) << 0 << 0
                                                     << QStringLiteral("The download is larger than the 64 bytes allowed");
    QTest::newRow("server falls silent") << QStringLiteral("%1/stall/") + name << true << qint64(0) << 500 << 0
                                         << QStringLiteral("No data arrived for 500 milliseconds");
}

void TestUpdateService::failedDownload()
{
    QFETCH(QString, downloadAddress);
    QFETCH(bool, trustTestAuthority);
    QFETCH(qint64, maxSize);
    QFETCH(int, idleMilliseconds);
    QFETCH(int, status);
    QFETCH(QString, error);

    publish(installerScript(), Signature::Ours);
    // The ports are chosen at run time, so addresses in the table hold marks that are replaced
    // here, in the address and the expected text alike. %3 becomes the length of the script
    // published above.
    for (QString *text : {&downloadAddress, &error})
        text->replace(QStringLiteral("%1"), QString::fromLatin1(m_https->origin()))
            .replace(QStringLiteral("%2"), QString::fromLatin1(m_http->origin()))
            .replace(QStringLiteral("%3"), QString::number(installerScript().size()));
    m_settings->values.insert(UpdateSettings::downloadAddressKey.toString(), downloadAddress);
    if (!trustTestAuthority)
        m_service = std::make_unique<UpdateService>(UpdateService::Dependencies {}); // the system's authorities only
    // This makes a service that trusts the test's authority again. A row that combined a limit
    // with an authority that is not trusted would lose the latter here; the table has no such row.
    if (maxSize || idleMilliseconds) {
        m_service = serviceWith([&](UpdateService::Dependencies &dependencies) {
            if (maxSize)
                dependencies.maxInstallerSize = maxSize;
            if (idleMilliseconds)
                dependencies.idleTimeout = std::chrono::milliseconds(idleMilliseconds);
        });
    }
    m_dialogs->answer = true;
    // Comes after the service may have been replaced twice. The dialogs must be handed to the one
    // that runs the check.
    m_service->setDialogContext(m_dialogs.get());

    QCoro::waitFor(m_service->checkForUpdates());
    QTRY_VERIFY_WITH_TIMEOUT(downloadEnded(), 30000);

    QVERIFY(!QFile::exists(m_marker));
    QVERIFY(downloadFolders().isEmpty()); // no partial file, no folder
    QVERIFY(m_http->requestedPaths.isEmpty()); // never downgraded, never fetched in the clear
    const QList<Event> tail = m_analytics->events().mid(5);
    // One start and exactly one outcome: a failed download must not go on to report a completed
    // download or an installation.
    QCOMPARE(tail.size(), 2);
    QCOMPARE(tail.at(0), Event::event(QStringLiteral("update_download_started"), {{QStringLiteral("url"), downloadAddress}}));
    const QStringList progress {QStringLiteral("update_download_started"),
                                QStringLiteral("[progress: Downloading Update | Please wait while the update is being downloaded...]")};
    // An answer with an error status is treated as an ordinary outcome: it has its own event with
    // the code, a single log line without a trace and its own dialog text. The other failures go
    // through the error path below.
    if (status) {
        QCOMPARE(tail.at(1), Event::event(QStringLiteral("update_download_failed"), {{QStringLiteral("status_code"), status}}));
        QCOMPARE(logHeadlines().mid(4), (QStringList {QStringLiteral("INFO: Starting download from: ") + downloadAddress,
                                                      QStringLiteral("ERROR: Failed to download update. Status code: ") + QString::number(status)}));
        // The whole entry equals its first line, so no further lines belong to it.
        QCOMPARE(logEntries().last(), logHeadlines().last()); // no error or trace lines
        const QStringList shown = progress
            + QStringList {QStringLiteral("update_download_failed"), QStringLiteral("[progress closed]"),
                           QStringLiteral("[failure: Download Failed | Failed to download the update. Please try again later.]")};
        QCOMPARE(m_dialogs->timeline().mid(7), shown);
        return;
    }
    QCOMPARE(tail.at(1).name, QStringLiteral("update_download_error"));
    // The text in the event is then looked for in the log as well, so both must give the same
    // reason even in rows where the table does not know the wording.
    const QString reported = tail.at(1).properties->value(QStringLiteral("error")).text();
    QVERIFY(!reported.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(reported, error);
    QCOMPARE(logHeadlines().mid(4),
             (QStringList {QStringLiteral("INFO: Starting download from: ") + downloadAddress, QStringLiteral("ERROR: Error downloading update")}));
    checkErrorEntry(QStringLiteral("ERROR: Error downloading update"), reported);
    const QStringList shown = progress
        + QStringList {QStringLiteral("update_download_error"), QStringLiteral("[progress closed]"),
                       QStringLiteral("[failure: Download Failed | An error occurred while downloading the update. Please try again later.]")};
    QCOMPARE(m_dialogs->timeline().mid(7), shown);
}

void TestUpdateService::offerWithoutItsWindow()
{
    // A dialog place that has gone away must not turn into "no place held", which would install unasked.
    publish(installerScript(), Signature::Ours);
    // A second dialogs object, because this one has to be destroyed before the check runs, while
    // m_dialogs stays until cleanup.
    auto vanishing = std::make_unique<ScriptedUpdateDialogs>(m_analytics);
    m_service->setDialogContext(vanishing.get());
    vanishing.reset();

    QCoro::waitFor(m_service->checkForUpdates());

    // The check ends after finding the new version: no offer is reported as shown, and no download
    // starts.
    QCOMPARE(m_analytics->eventNames().mid(2),
             (QStringList {QStringLiteral("new_version_available"), QStringLiteral("update_check_error")}));
    QCOMPARE(logHeadlines().last(), QStringLiteral("ERROR: Error while fetching latest release"));
    checkErrorEntry(QStringLiteral("ERROR: Error while fetching latest release"), QStringLiteral("The window to ask in is no longer there"));
    QTest::qWait(100);
    QVERIFY(m_https->requestedPaths.isEmpty());
    QVERIFY(!QFile::exists(m_marker));
}

void TestUpdateService::oneDownloadAtATime()
{
    // The first download stalls after its first bytes; a second request meanwhile must not start another.
    publish(installerScript(), Signature::Ours);
    const QByteArray stalling = "/stall/" + installerName.toLatin1();
    m_settings->values.insert(UpdateSettings::downloadAddressKey.toString(), address(stalling));
    // Three seconds of silence leave enough time for the second request to arrive while the first
    // is still stalled, and let the first fail within the time the test waits for it.
    m_service = serviceWith([](UpdateService::Dependencies &dependencies) { dependencies.idleTimeout = std::chrono::seconds(3); });

    // The returned task is dropped on purpose; the coroutine goes on without it. Waiting for it
    // here would last until the stalled download had failed, and the overlap would be gone.
    m_service->checkForUpdates(); // with no dialog place, the check downloads at once
    // Waits until the server has the request, which proves that the first download is under way
    // before the second check begins.
    QTRY_COMPARE(m_https->requestedPaths, QList<QByteArray> {stalling});
    // The second check itself runs in full and finds the same version. Only its download is turned
    // away, so the task ends at once.
    QCoro::waitFor(m_service->checkForUpdates());
    QCOMPARE(logHeadlines().count(QStringLiteral("INFO: Update download already in progress, request ignored")), 1);
    QCOMPARE(logHeadlines().last(), QStringLiteral("INFO: Update download already in progress, request ignored"));
    QCOMPARE(m_analytics->eventNames().count(QStringLiteral("update_download_started")), 1);

    // The stalled one fails on its own; after that a request is taken again and runs to the end.
    QTRY_VERIFY_WITH_TIMEOUT(m_analytics->eventNames().contains(QStringLiteral("update_download_error")), 30000);
    QCOMPARE(m_https->requestedPaths, QList<QByteArray> {stalling});
    QVERIFY(downloadFolders().isEmpty());
    m_settings->values.insert(UpdateSettings::downloadAddressKey.toString(), address("/files/" + installerName.toLatin1()));
    QCoro::waitFor(m_service->checkForUpdates());
    // Two starts in all: the stalled download and this one. The ignored request in between must
    // not count, and the failed download must have released its hold on new ones.
    QCOMPARE(m_analytics->eventNames().count(QStringLiteral("update_download_started")), 2);
    QCOMPARE(m_analytics->eventNames().last(), QStringLiteral("update_installation_completed"));
    QVERIFY(readBytes(m_marker).startsWith("ran\n"));
}

void TestUpdateService::eachDownloadInAPrivateFolder()
{
    publish(installerScript(), Signature::None); // the observing check trusts it all the same
    // Shared between the test and the service, so that what was seen can be read after the checks.
    auto observer = std::make_shared<ObservingTrustCheck>();
    m_service = serviceWith([&](UpdateService::Dependencies &dependencies) { dependencies.trustCheck = observer; });
    // Someone else's folder with the prefix in the way changes nothing.
    QVERIFY(QDir().mkpath(*m_folders->tempFolder + QStringLiteral("/lumarquill-update-")));

    // Two checks in a row both install, because the script ends with status 3 and the version
    // therefore does not count as installed. With status 0 the second would find nothing to do.
    QCoro::waitFor(m_service->checkForUpdates());
    QCoro::waitFor(m_service->checkForUpdates());

    QCOMPARE(observer->seen.size(), 2);
    QVERIFY(observer->seen[0].path != observer->seen[1].path);
    QVERIFY(QFileInfo(observer->seen[0].path).absolutePath() != QFileInfo(observer->seen[1].path).absolutePath());
    for (const ObservingTrustCheck::Seen &seen : std::as_const(observer->seen)) {
        const QFileInfo checked(seen.path);
        QCOMPARE(checked.fileName(), installerName);
        // The prefix is 18 characters long: 10 for the name, 6 for "update" and two hyphens.
        QCOMPARE(checked.dir().dirName().left(18), QStringLiteral("lumarquill-update-"));
        QCOMPARE(QFileInfo(checked.absolutePath()).absolutePath(), QFileInfo(*m_folders->tempFolder).absoluteFilePath());
        // While it is checked only its owner can read or replace it; once trusted it is made executable for them.
        if (filesHaveUnixModes) {
            // These modes were taken during the check. The next comparison with 0700 reads the
            // file again now, after it was made executable and run.
            QCOMPARE(seen.folderMode, 0700);
            QCOMPARE(seen.fileMode, 0600);
            QCOMPARE(ObservingTrustCheck::mode(seen.path), 0700);
        }
        QCOMPARE(readBytes(seen.path), installerScript());
    }
    // The file that ran is the one that was checked.
    QCOMPARE(QString::fromUtf8(readBytes(m_marker)).split(u'\n', Qt::SkipEmptyParts),
             (QStringList {QStringLiteral("ran"), observer->seen[1].path, QStringLiteral("700")}));
}

// The rows where the build has a key use a signature from either pair, with the setting naming the
// other key or nothing. They show that the setting is neither preferred to the built-in key nor
// accepted beside it; it counts only when the build has none.
void TestUpdateService::builtInKeyComesFirst_data()
{
    QTest::addColumn<bool>("buildHasKey"); // the build carries our key
    QTest::addColumn<bool>("settingNamesOtherKey"); // otherwise the setting is blank
    QTest::addColumn<bool>("signedWithOtherKey");
    QTest::addColumn<bool>("runs");

    QTest::newRow("build key, setting names another, signed with the build key") << true << true << false << true;
    QTest::newRow("build key, signed with the key the setting names") << true << true << true << false;
    QTest::newRow("build key, no setting") << true << false << false << true;
    QTest::newRow("no build key: the setting's key") << false << true << true << true;
    QTest::newRow("no build key: not the setting's key") << false << true << false << false;
}

void TestUpdateService::builtInKeyComesFirst()
{
    QFETCH(bool, buildHasKey);
    QFETCH(bool, settingNamesOtherKey);
    QFETCH(bool, signedWithOtherKey);
    QFETCH(bool, runs);

    publish(installerScript(), signedWithOtherKey ? Signature::OtherKey : Signature::Ours);
    const QString ours = m_ours.publicKeyLine();
    m_service = serviceWith([&](UpdateService::Dependencies &dependencies) { dependencies.builtInPublicKey = buildHasKey ? ours : QString(); });
    // Overwrites our key, which init had stored. The setting is changed after the service was made
    // and still takes effect, so it is read when it is needed.
    m_settings->values.insert(UpdateSettings::publicKeyKey.toString(), settingNamesOtherKey ? m_other.publicKeyLine() : QString());

    QCoro::waitFor(m_service->checkForUpdates());

    // The marker tells whether the installer ran, the last event whether the service says the
    // same.
    QCOMPARE(QFile::exists(m_marker), runs);
    QCOMPARE(m_analytics->eventNames().last(), runs ? QStringLiteral("update_installation_completed") : QStringLiteral("update_download_error"));
    if (!runs)
        checkErrorEntry(QStringLiteral("ERROR: Error installing update"), QStringLiteral("The installer is signed with a key that is not trusted"));
}

// The installer and its signature are valid in each row, so only the trust in the server's
// certificate decides. A file that cannot be used leads to a warning and leaves the system's own
// authorities, which do not know the test server, so the download fails.
void TestUpdateService::certificateAuthoritiesFromTheSettings_data()
{
    QTest::addColumn<QString>("authorities"); // the stored file: "ca.pem" of the test, or one in the test's folder
    QTest::addColumn<QByteArray>("fileBytes"); // written to that file in the test's folder when not null
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("warned");

    QTest::newRow("the server's authority") << QStringLiteral("ca.pem") << QByteArray() << true << false;
    QTest::newRow("none stored: the system's alone") << QString() << QByteArray() << false << false;
    QTest::newRow("a missing file") << QStringLiteral("missing.pem") << QByteArray() << false << true;
    QTest::newRow("a file without certificates") << QStringLiteral("junk.pem") << QByteArray("not a certificate\n") << false << true;
}

void TestUpdateService::certificateAuthoritiesFromTheSettings()
{
    QFETCH(QString, authorities);
    QFETCH(QByteArray, fileBytes);
    QFETCH(bool, installed);
    QFETCH(bool, warned);

    publish(installerScript(), Signature::Ours);
    // "ca.pem" lies with the certificates shared by all tests; any other name is placed in the
    // folder of this row. The file is written only when the row has bytes for it, which leaves the
    // path of the missing one pointing at nothing.
    if (authorities == QStringLiteral("ca.pem")) {
        authorities = m_caseDir.filePath(authorities);
    } else if (!authorities.isEmpty()) {
        authorities = m_testDir->filePath(authorities);
        if (!fileBytes.isNull())
            QVERIFY(writeBytes(authorities, fileBytes));
    }
    // Stored before the service is made, so it is found whether it is read then or only at the
    // download.
    if (!authorities.isEmpty())
        m_settings->values.insert(UpdateSettings::certificateAuthoritiesKey.toString(), authorities);
    // The service as the application makes it: no authorities handed in.
    m_service = serviceWith([](UpdateService::Dependencies &dependencies) { dependencies.tls.reset(); });
    m_dialogs->answer = true;
    m_service->setDialogContext(m_dialogs.get());

    QCoro::waitFor(m_service->checkForUpdates());
    QTRY_VERIFY_WITH_TIMEOUT(downloadEnded(), 30000);
    QCOMPARE(QFile::exists(m_marker), installed);
    QCOMPARE(logHeadlines().contains(QStringLiteral("WARNING: No certificate authority could be read from: ") + authorities), warned);
}

// The exit status decides what the next check does: 0 makes the service remember 1.0.0 as
// installed, 3 leaves things as they were.
void TestUpdateService::installedVersionIsNotOfferedAgain_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("notice"); // empty: none
    QTest::newRow("installed") << 0 << false << QStringLiteral("Lumarquill 1.0.0 is installed and starts the next time you open Lumarquill.");
    QTest::newRow("installed, in Chinese") << 0 << true << QStringLiteral("Lumarquill 1.0.0 已安装，下次启动时生效。");
    // An installer that failed (or refused) installed nothing: the next check offers the version again.
    QTest::newRow("installer failed") << 3 << false << QString();
}

void TestUpdateService::installedVersionIsNotOfferedAgain()
{
    QFETCH(int, exitCode);
    QFETCH(bool, chinese);
    QFETCH(QString, notice);
    publish(installerScript(exitCode), Signature::Ours);
    m_dialogs->answer = true;
    if (chinese)
        m_dialogs->texts = AppLocalizations::chinese();
    m_service->setDialogContext(m_dialogs.get());
    QCoro::waitFor(m_service->checkForUpdates());
    QTRY_VERIFY_WITH_TIMEOUT(downloadEnded(), 30000);
    // Holds for both statuses, since the event only says that the installer has run. Whether the
    // version counts as installed shows in the second check.
    QCOMPARE(m_analytics->eventNames().last(), QStringLiteral("update_installation_completed"));

    // The running copy still says 0.9.5; the next daily check must not install 1.0.0 over the running one again.
    m_dialogs->answer = false;
    // Leaves only the second check's events to be compared. The notices and offers in m_dialogs
    // are not cleared, so those lists cover both checks.
    m_analytics->clear();
    QCoro::waitFor(m_service->checkForUpdates());
    // A dialog place handed over again (the root is rebuilt) tells nothing twice.
    m_service->setDialogContext(m_dialogs.get());

    const QStringList notices = m_dialogs->notices;
    // After a failed installer nothing is announced and the same version is offered once more.
    if (notice.isEmpty()) {
        QVERIFY(notices.isEmpty());
        QVERIFY(m_analytics->eventNames().contains(QStringLiteral("upgrade_dialog_shown")));
        return;
    }
    QCOMPARE(notices, QStringList{notice});
    // The check still ends in an outcome, naming what is installed.
    QCOMPARE(m_analytics->eventNames(),
             (QStringList{QStringLiteral("update_check_started"), QStringLiteral("update_check_performed"), QStringLiteral("app_up_to_date")}));
    // The application still runs as 0.9.5, but 1.0.0 is given as the current version: the
    // installed release takes the place of the running one in the comparison.
    QCOMPARE(m_analytics->events().last().properties,
             (AnalyticsProperties{{QStringLiteral("current_version"), QStringLiteral("1.0.0")}, {QStringLiteral("latest_version"), QStringLiteral("1.0.0")}}));
    QCOMPARE(logHeadlines().last(), QStringLiteral("INFO: Version 1.0.0 is already installed and starts next time"));
    // The single offer is the one from the first check, so the second made none.
    QCOMPARE(m_dialogs->offersAsked.size(), 1);
}

void TestUpdateService::onlyAnAskedOfferTakesTheKeyboard()
{
    // An offer that opens by itself (start, timer) must not let a key typed into another field upgrade.
    m_dialogs->answer = false;
    m_service->setDialogContext(m_dialogs.get());
    QCoro::waitFor(m_service->checkForUpdates());
    QCoro::waitFor(m_service->checkNow());
    // The first entry comes from checkForUpdates, the second from checkNow. Since the answer was
    // Later, the same version is offered again by the second check and nothing needs to be
    // published.
    QCOMPARE(m_dialogs->offersAsked, (QList<bool>{false, true}));
}

// Both rows stall the same download and differ in who ends it. The event and the log name the
// reason in either case; only the deadline also brings up a failure dialog.
void TestUpdateService::downloadEndsByDeadlineOrCancel_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("shownAfterwards");
    // A server that trickles (here: stalls, with a minute's patience for silence) is ended by the deadline.
    QTest::newRow("deadline") << false << QStringLiteral("The download did not finish within 500 milliseconds")
                              << QStringList{QStringLiteral("update_download_error"), QStringLiteral("[progress closed]"),
                                             QStringLiteral("[failure: Download Failed | An error occurred while downloading the update. Please try again later.]")};
    // The person's own Cancel ends it the same way, without a failure dialog telling them what they chose.
    QTest::newRow("cancel") << true << QStringLiteral("The download was cancelled")
                            << QStringList{QStringLiteral("update_download_error"), QStringLiteral("[progress closed]")};
}

void TestUpdateService::downloadEndsByDeadlineOrCancel()
{
    QFETCH(bool, cancel);
    QFETCH(QString, error);
    QFETCH(QStringList, shownAfterwards);
    publish(installerScript(), Signature::Ours);
    m_settings->values.insert(UpdateSettings::downloadAddressKey.toString(), address("/stall/" + installerName.toLatin1()));
    m_service = serviceWith([&](UpdateService::Dependencies &dependencies) {
        // The deadline row ends by itself after half a second. In the cancel row the download has
        // to last until the button is pressed, and the expected error text would reveal it if
        // something else had ended it.
        dependencies.downloadDeadline = cancel ? std::chrono::milliseconds(0) : std::chrono::milliseconds(500);
    });
    m_dialogs->answer = true;
    m_service->setDialogContext(m_dialogs.get());
    QCoro::waitFor(m_service->checkForUpdates());
    if (cancel) {
        // Cancel is pressed only after the server has received the request, so it meets a download
        // in progress and not one that is still to begin.
        QTRY_VERIFY(m_https->requestedPaths.size() == 1);
        QVERIFY(m_dialogs->cancelDownload);
        QCOMPARE(m_dialogs->cancelLabel_, QStringLiteral("Cancel"));
        m_dialogs->cancelDownload();
    }
    QTRY_VERIFY_WITH_TIMEOUT(downloadEnded(), 30000);

    QCOMPARE(m_analytics->events().last(), Event::event(QStringLiteral("update_download_error"), {{QStringLiteral("error"), error}}));
    checkErrorEntry(QStringLiteral("ERROR: Error downloading update"), error);
    // Starts after the nine entries that end with the opened progress dialog, and so covers
    // everything shown from the moment the download was stopped.
    QCOMPARE(m_dialogs->timeline().mid(9), shownAfterwards);
    QVERIFY(downloadFolders().isEmpty());
    QVERIFY(!QFile::exists(m_marker));
}

// On Windows a pinned publisher's Authenticode check comes after the minisign check: both must pass, and the
// first refusal is the one reported.
void TestUpdateService::everyTrustCheckMustPass_data()
{
    // A null text stands for a check that passes. The last column tells how often the second check
    // is asked: 0 after a refusal by the first, because the chain ends there, and 1 otherwise.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("secondAsked");
    QTest::newRow("both pass") << QString() << QString() << QString() << 1;
    QTest::newRow("the first refuses") << u"bad signature"_qs << QString() << u"bad signature"_qs << 0;
    QTest::newRow("the second refuses") << QString() << u"another publisher"_qs << u"another publisher"_qs << 1;
}

void TestUpdateService::everyTrustCheckMustPass()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, verdict);
    QFETCH(int, secondAsked);
    // Turns the table's null text into the empty optional that means trusted, for the two checks
    // as well as for the expected result.
    auto verdictOf = [](const QString &text) { return text.isNull() ? std::nullopt : std::optional<QString>(text); };
    auto one = std::make_shared<FixedTrustCheck>(verdictOf(first));
    auto two = std::make_shared<FixedTrustCheck>(verdictOf(second));
    AllTrustChecks checks({one, two});
    // The file does not exist and the address is not fetched: the two fixed checks ignore both
    // arguments, so the result depends only on how their verdicts are combined.
    const std::optional<QString> result = QCoro::waitFor(checks.check(u"installer.exe"_qs, QUrl(u"https://example.org/installer.exe"_qs)));
    QCOMPARE(result, verdictOf(verdict));
    QCOMPARE(one->asked, 1);
    QCOMPARE(two->asked, secondAsked);
}

// Runs without a graphical display, as the dialogs are objects that only take notes. The moc file
// is included after it because the class with Q_OBJECT is declared in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
