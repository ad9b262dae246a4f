#include "platform/desktop/folderopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace lumarquill
{
QCoro::Task<bool> openFolderInFileManager(QString folder)
{
    // The shell answers at once whether anything opened it.
    co_return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
}
