#include "platform/uilanguages.h"

#include <QLocale>

namespace lumarquill
{
QStringList SystemUiLanguages::preferred() const
{
    // On Linux this follows LANGUAGE, LC_ALL, LC_MESSAGES and LANG; on Windows the user's UI language list.
    return QLocale::system().uiLanguages();
}
}
