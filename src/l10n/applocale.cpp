#include "l10n/applocale.h"

#include <QStringList>

namespace lumarquill
{
QString AppLocale::toText() const
{
    if (!regionCode)
        return languageCode;
    return languageCode + u'_' + *regionCode;
}

AppLocale AppLocale::fromText(const QString &text)
{
    // Empty parts are kept: "" is a locale with an empty language code, "zh_" one with an empty region.
    const QStringList parts = text.split(u'_');
    AppLocale locale { parts.first(), std::nullopt };
    if (parts.size() >= 2)
        locale.regionCode = parts.at(1);
    return locale;
}
}
