#pragma once

#include <QCoroTask>
#include <QString>

namespace lumarquill
{
// Opens a folder in the desktop's file manager: true once one took it, false where none did (none installed, or
// the desktop's opener found none for folders and said so). A file manager it starts outlives this program.
[[nodiscard]] QCoro::Task<bool> openFolderInFileManager(QString folder);
}
