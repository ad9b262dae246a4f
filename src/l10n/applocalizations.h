#pragma once

#include "l10n/applocale.h"
#include "l10n/texts.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lumarquill
{
// The text table of one display language, English or Chinese. The update offer reads its four entries from
// here; every other screen picks the Chinese or English form of a pair by isChinese() (text() does that).
class AppLocalizations
{
public:
    [[nodiscard]] static AppLocalizations english() { return AppLocalizations(false); }
    [[nodiscard]] static AppLocalizations chinese() { return AppLocalizations(true); }
    // "zh" gives the Chinese table, anything else the English one.
    [[nodiscard]] static AppLocalizations forLanguage(const QString &displayLanguage);

    // "en" then "zh": the order matters, the first is the fallback of the display-language resolution.
    [[nodiscard]] static QStringList supportedLanguages();

    // The loader: supported exactly when the language code is "en" or "zh" (the region is ignored).
    [[nodiscard]] static bool isSupported(const AppLocale &locale);
    // The table for a supported locale, at once. For any other language it yields nothing and, when asked,
    // the reason in *error.
    [[nodiscard]] static std::optional<AppLocalizations> load(const AppLocale &locale, QString *error = nullptr);

    [[nodiscard]] bool isChinese() const { return m_chinese; }
    [[nodiscard]] QString language() const;
    [[nodiscard]] QString newVersionTitle() const;
    [[nodiscard]] QString newVersionMessage(const QString &version) const;
    [[nodiscard]] QString upgradeLabel() const;
    [[nodiscard]] QString laterLabel() const;
    [[nodiscard]] QString updateInstalledNotice(const QString &version) const;

    // Any pair of the text table in this table's language.
    [[nodiscard]] QString text(TextId id) const { return Texts::get(id, m_chinese); }

    friend bool operator==(const AppLocalizations &, const AppLocalizations &) = default;

private:
    explicit AppLocalizations(bool chinese)
        : m_chinese(chinese)
    {
    }

    bool m_chinese;
};
}
