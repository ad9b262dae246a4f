#include "platform/knownfolders.h"

#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QDir>

#include <shlobj.h>
#endif

namespace lumarquill
{
namespace
{
std::optional<QString> writable(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
}

std::optional<QString> StandardKnownFolders::applicationSupport() const
{
    // GenericDataLocation is $XDG_DATA_HOME (~/.local/share) on Linux; the prompt store adds its own
    // "/lumarquill" below it. On Windows it would be the local AppData folder, which is why Windows registers
    // WindowsKnownFolders instead.
    return writable(QStandardPaths::GenericDataLocation);
}

std::optional<QString> StandardKnownFolders::documents() const
{
    return writable(QStandardPaths::DocumentsLocation);
}

std::optional<QString> StandardKnownFolders::downloads() const
{
    return writable(QStandardPaths::DownloadLocation);
}

std::optional<QString> StandardKnownFolders::temp() const
{
    return writable(QStandardPaths::TempLocation);
}

QString windowsApplicationSupport(const QString &roamingAppData, const QString &company, const QString &product)
{
    return roamingAppData + u'/' + company + u'/' + product;
}

WindowsKnownFolders::WindowsKnownFolders(Lookup roamingAppData, QString company, QString product)
    : m_roamingAppData(std::move(roamingAppData))
    , m_company(std::move(company))
    , m_product(std::move(product))
{
}

std::optional<QString> WindowsKnownFolders::applicationSupport() const
{
    const std::optional<QString> roaming = m_roamingAppData ? m_roamingAppData() : std::nullopt;
    if (!roaming || roaming->isEmpty())
        return std::nullopt;
    return windowsApplicationSupport(*roaming, m_company, m_product);
}

#ifdef Q_OS_WIN
std::optional<QString> WindowsKnownFolders::shellRoamingAppData()
{
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<QString> folder;
    if (SUCCEEDED(result) && path)
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    // The shell allocates the text even when the lookup fails.
    CoTaskMemFree(path);
    return folder;
}
#endif
}
