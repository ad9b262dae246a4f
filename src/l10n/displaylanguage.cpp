#include "l10n/displaylanguage.h"

#include "l10n/applocalizations.h"

namespace lumarquill
{
QString DisplayLanguage::resolve(const std::optional<AppLocale> &chosen, const QStringList &systemPreferred)
{
    const QStringList supported = AppLocalizations::supportedLanguages();
    const QString fallback = supported.first();
    if (chosen) {
        // The stored text is taken as it is; only an exact "en" or "zh" is a supported language.
        return supported.contains(chosen->languageCode) ? chosen->languageCode : fallback;
    }
    for (const QString &tag : systemPreferred) {
        const QString code = languageCodeOfTag(tag);
        if (supported.contains(code))
            return code;
    }
    return fallback;
}

QString DisplayLanguage::languageCodeOfTag(const QString &tag)
{
    // BCP 47 subtags are case-insensitive; POSIX-style names ("zh_CN.UTF-8") show up on some systems.
    qsizetype end = 0;
    while (end < tag.size() && tag.at(end) != u'-' && tag.at(end) != u'_' && tag.at(end) != u'.' && tag.at(end) != u'@')
        ++end;
    return tag.left(end).toLower();
}
}
