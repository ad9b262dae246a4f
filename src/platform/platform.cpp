#include "platform/platform.h"

#include "platform/console.h"

#include "buildconfig.h"

#include <exception>

namespace lumarquill
{
namespace
{
// Stand-ins used until a facility is registered, or when its registration failed.
class NoKnownFolders : public KnownFolders
{
public:
    std::optional<QString> applicationSupport() const override { return std::nullopt; }
    std::optional<QString> documents() const override { return std::nullopt; }
    std::optional<QString> downloads() const override { return std::nullopt; }
    std::optional<QString> temp() const override { return std::nullopt; }
};

class NoAppVersion : public AppVersion
{
public:
    AppVersionInfo current() const override { return {}; }
};

class NoSettings : public SettingsStore
{
public:
    std::optional<QString> value(const QString &) const override { return std::nullopt; }
    // False is the interface's answer for a store that could not be written, so a caller learns
    // that nothing was kept.
    bool setValue(const QString &, const QString &) override { return false; }
    bool remove(const QString &) override { return false; }
};

class NoUiLanguages : public UiLanguages
{
public:
    QStringList preferred() const override { return {}; }
};

class NoLinkOpener : public LinkOpener
{
public:
    QCoro::Task<bool> canOpen(QUrl) override { co_return false; }
    QCoro::Task<bool> open(QUrl) override { co_return false; }
};

class NoProcessLauncher : public ProcessLauncher
{
public:
    QCoro::Task<std::optional<int>> run(QString) override { co_return std::nullopt; }
    // The inherited capture also gives an absent result, so this text explains both calls.
    QString lastError() const override { return QStringLiteral("no process launcher registered"); }
};

// make() finishes before the slot is assigned, so when it throws, the slot keeps what it held: at
// the first registration m_settings would still hold NoSettings. The exception stops here and the
// next facility gets its turn. Make may return a unique_ptr to a derived class, which the
// assignment converts.
template<typename Facility, typename Make>
void registerFacility(std::unique_ptr<Facility> &slot, const char *name, Make make)
{
    try {
        slot = make();
    } catch (const std::exception &error) {
        console::line(QStringLiteral("Failed to register platform facility %1: %2")
                          .arg(QString::fromUtf8(name), QString::fromUtf8(error.what())));
    }
}
}

Platform &Platform::instance()
{
    // Built on the first call, which C++ lets happen only once even when several threads arrive
    // together.
    static Platform platform;
    return platform;
}

Platform::Platform()
    : m_knownFolders(std::make_unique<NoKnownFolders>())
    , m_appVersion(std::make_unique<NoAppVersion>())
    , m_settings(std::make_unique<NoSettings>())
    , m_uiLanguages(std::make_unique<NoUiLanguages>())
    , m_linkOpener(std::make_unique<NoLinkOpener>())
    , m_processLauncher(std::make_unique<NoProcessLauncher>())
{
}

void Platform::registerSystemFacilities()
{
    registerFacility(m_appVersion, "application version", []() -> std::unique_ptr<AppVersion> {
#ifdef Q_OS_WIN
        return std::make_unique<ResourceAppVersion>();
#else
        return std::make_unique<BuiltInAppVersion>();
#endif
    });
    registerFacility(m_knownFolders, "known folders", []() -> std::unique_ptr<KnownFolders> {
#ifdef Q_OS_WIN
        // The lookup is handed over as a function, not as a folder fetched here.
        return std::make_unique<WindowsKnownFolders>(&WindowsKnownFolders::shellRoamingAppData, QString::fromUtf8(build::companyName),
                                                     QString::fromUtf8(build::productName));
#else
        return std::make_unique<StandardKnownFolders>();
#endif
    });
    registerFacility(m_settings, "settings store", [] { return std::make_unique<QSettingsStore>(); });
    registerFacility(m_linkOpener, "link opener", [] {
#ifdef Q_OS_WIN
        return std::make_unique<ShellLinkOpener>();
#else
        return std::make_unique<XdgLinkOpener>();
#endif
    });
    registerFacility(m_uiLanguages, "UI languages", [] { return std::make_unique<SystemUiLanguages>(); });
    registerFacility(m_processLauncher, "process launcher", [] { return std::make_unique<QProcessLauncher>(); });
}

// A reference lasts only until its slot is filled again, because registration or a setter destroys
// the object it names.
KnownFolders &Platform::knownFolders() const { return *m_knownFolders; }
AppVersion &Platform::appVersion() const { return *m_appVersion; }
SettingsStore &Platform::settings() const { return *m_settings; }
UiLanguages &Platform::uiLanguages() const { return *m_uiLanguages; }
LinkOpener &Platform::linkOpener() const { return *m_linkOpener; }
ProcessLauncher &Platform::processLauncher() const { return *m_processLauncher; }

// The previous facility is destroyed by the assignment. The new pointer must not be null, since
// the accessors dereference it unchecked.
void Platform::setKnownFolders(std::unique_ptr<KnownFolders> facility) { m_knownFolders = std::move(facility); }
void Platform::setAppVersion(std::unique_ptr<AppVersion> facility) { m_appVersion = std::move(facility); }
void Platform::setSettings(std::unique_ptr<SettingsStore> facility) { m_settings = std::move(facility); }
void Platform::setUiLanguages(std::unique_ptr<UiLanguages> facility) { m_uiLanguages = std::move(facility); }
void Platform::setLinkOpener(std::unique_ptr<LinkOpener> facility) { m_linkOpener = std::move(facility); }
void Platform::setProcessLauncher(std::unique_ptr<ProcessLauncher> facility) { m_processLauncher = std::move(facility); }
}
