#pragma once

#include "l10n/applocale.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lumarquill
{
// Which supported language ("en" or "zh") the window shows.
class DisplayLanguage
{
public:
    // A chosen locale shows its own language when supported, English otherwise. Following the system, the first
    // preferred UI language (BCP 47: "zh-Hans-CN", "zh-TW", "en-US") whose language code is supported wins;
    // script and region are ignored. No match, or no list at all, gives English.
    [[nodiscard]] static QString resolve(const std::optional<AppLocale> &chosen, const QStringList &systemPreferred);

    // The language subtag of a system language tag, lower-cased: "zh-Hans-CN" -> "zh", "en_US.UTF-8" -> "en".
    [[nodiscard]] static QString languageCodeOfTag(const QString &tag);
};
}
