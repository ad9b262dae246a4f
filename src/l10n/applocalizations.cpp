/*
 * Turns a locale or a display-language code into a table that is no more than one flag, and
 * answers each text request by handing that flag to Texts. The update texts with a version in them
 * go to their own Texts functions, the fixed ones through text().
 */
#include "l10n/applocalizations.h"

using namespace Qt::StringLiterals;

namespace lumarquill
{
AppLocalizations AppLocalizations::forLanguage(const QString &displayLanguage)
{
    return AppLocalizations(displayLanguage == u"zh"_s);
}

QStringList AppLocalizations::supportedLanguages()
{
    // load() tests the same two codes by itself, so a language added here needs a branch there
    // too, or isSupported() would accept a locale that load() refuses.
    return { u"en"_s, u"zh"_s };
}

bool AppLocalizations::isSupported(const AppLocale &locale)
{
    return supportedLanguages().contains(locale.languageCode);
}

std::optional<AppLocalizations> AppLocalizations::load(const AppLocale &locale, QString *error)
{
    if (locale.languageCode == u"en"_s)
        return english();
    if (locale.languageCode == u"zh"_s)
        return chinese();
    // A successful load has returned by now, so it leaves *error untouched.
    if (error) {
        *error = u"AppLocalizations.delegate failed to load unsupported locale \""_s + locale.toText()
            + u"\". This is most likely a fault in the generation of the text tables. "_s
              u"Please report it together with the steps that led to it."_s;
    }
    return std::nullopt;
}

QString AppLocalizations::language() const
{
    return m_chinese ? u"zh"_s : u"en"_s;
}

QString AppLocalizations::newVersionTitle() const
{
    return text(TextId::NewVersionTitle);
}

QString AppLocalizations::newVersionMessage(const QString &version) const
{
    return Texts::newVersionMessage(version, m_chinese);
}

QString AppLocalizations::upgradeLabel() const
{
    return text(TextId::UpgradeLabel);
}

QString AppLocalizations::laterLabel() const
{
    return text(TextId::LaterLabel);
}

QString AppLocalizations::updateInstalledNotice(const QString &version) const
{
    return Texts::updateInstalledNotice(version, m_chinese);
}
}
