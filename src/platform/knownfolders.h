#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace lumarquill
{
// The user's well-known folders. An absent value means the system reports no such folder.
class KnownFolders
{
public:
    virtual ~KnownFolders() = default;
    [[nodiscard]] virtual std::optional<QString> applicationSupport() const = 0;
    [[nodiscard]] virtual std::optional<QString> documents() const = 0;
    [[nodiscard]] virtual std::optional<QString> downloads() const = 0;
    [[nodiscard]] virtual std::optional<QString> temp() const = 0;
};

// QStandardPaths: XDG folders on Linux, the shell's known folders on Windows.
class StandardKnownFolders : public KnownFolders
{
public:
    [[nodiscard]] std::optional<QString> applicationSupport() const override;
    [[nodiscard]] std::optional<QString> documents() const override;
    [[nodiscard]] std::optional<QString> downloads() const override;
    [[nodiscard]] std::optional<QString> temp() const override;
};

// Windows keeps application support in the roaming application-data folder, below one folder named after the
// company and one named after the product (the names in the executable's version resource).
[[nodiscard]] QString windowsApplicationSupport(const QString &roamingAppData, const QString &company, const QString &product);

// The Windows folders: application support composed from the roaming application-data folder, which the
// lookup gives (the shell's known folder; tests put their own in place), the others as QStandardPaths has them.
// Built everywhere so the composition is tested everywhere; only Windows registers it.
class WindowsKnownFolders : public StandardKnownFolders
{
public:
    using Lookup = std::function<std::optional<QString>()>;

    WindowsKnownFolders(Lookup roamingAppData, QString company, QString product);

    [[nodiscard]] std::optional<QString> applicationSupport() const override;

#ifdef Q_OS_WIN
    // FOLDERID_RoamingAppData through SHGetKnownFolderPath, with Qt's forward slashes.
    [[nodiscard]] static std::optional<QString> shellRoamingAppData();
#endif

private:
    Lookup m_roamingAppData;
    QString m_company;
    QString m_product;
};
}
