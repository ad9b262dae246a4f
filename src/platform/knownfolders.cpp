#include "platform/knownfolders.h"

#include <QStandardPaths>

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
    // GenericDataLocation is ~/.local/share on Linux and the roaming AppData folder on Windows;
    // the prompt store adds its own "/lumarquill" below it.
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
}
