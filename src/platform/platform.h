#pragma once

#include "platform/appversion.h"
#include "platform/knownfolders.h"
#include "platform/linkopener.h"
#include "platform/processlauncher.h"
#include "platform/settingsstore.h"
#include "platform/uilanguages.h"

#include <memory>

namespace lumarquill
{
// The platform facilities the application reaches through small interfaces. The entry point registers the
// system's implementations once; tests put their own in place.
class Platform
{
public:
    static Platform &instance();

    // Registers the system implementations. A facility whose registration fails is reported on the console
    // and replaced by one that has nothing to offer, so the start goes on.
    void registerSystemFacilities();

    [[nodiscard]] KnownFolders &knownFolders() const;
    [[nodiscard]] AppVersion &appVersion() const;
    [[nodiscard]] SettingsStore &settings() const;
    [[nodiscard]] UiLanguages &uiLanguages() const;
    [[nodiscard]] LinkOpener &linkOpener() const;
    [[nodiscard]] ProcessLauncher &processLauncher() const;

    void setKnownFolders(std::unique_ptr<KnownFolders> facility);
    void setAppVersion(std::unique_ptr<AppVersion> facility);
    void setSettings(std::unique_ptr<SettingsStore> facility);
    void setUiLanguages(std::unique_ptr<UiLanguages> facility);
    void setLinkOpener(std::unique_ptr<LinkOpener> facility);
    void setProcessLauncher(std::unique_ptr<ProcessLauncher> facility);

private:
    Platform();

    std::unique_ptr<KnownFolders> m_knownFolders;
    std::unique_ptr<AppVersion> m_appVersion;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<UiLanguages> m_uiLanguages;
    std::unique_ptr<LinkOpener> m_linkOpener;
    std::unique_ptr<ProcessLauncher> m_processLauncher;
};
}
