#pragma once

#include <QString>
#include <QStringView>

namespace lumarquill
{
// The application's own version, read from the product version text "1.0.0+1".
struct AppVersionInfo {
    QString version;
    QString buildNumber;

    // Splits at the first "+": "1.0.0+1" gives "1.0.0" and "1"; without "+" the build number is empty.
    static AppVersionInfo fromProductVersion(QStringView productVersion);
};

class AppVersion
{
public:
    virtual ~AppVersion() = default;
    [[nodiscard]] virtual AppVersionInfo current() const = 0;
};

// The version compiled in from the build options (on Windows the same text also fills the version resource).
class BuiltInAppVersion : public AppVersion
{
public:
    [[nodiscard]] AppVersionInfo current() const override;
};

#ifdef Q_OS_WIN
// The ProductVersion text of the running executable's version resource, as Windows shows it in the file's
// properties; the built-in version where the executable carries none (the test programs).
class ResourceAppVersion : public BuiltInAppVersion
{
public:
    [[nodiscard]] AppVersionInfo current() const override;
};
#endif
}
