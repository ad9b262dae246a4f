#pragma once

#include <QString>

#include <optional>

namespace lumarquill
{
// A user-chosen interface locale: a language code and an optional region code, kept exactly as given
// (no case folding or validation), so a hand-edited value reads back unchanged.
struct AppLocale {
    QString languageCode;
    std::optional<QString> regionCode;

    // "en", or "zh_CN" when a region is set.
    [[nodiscard]] QString toText() const;

    // Splits at every "_": the first part is the language, the second (if any) the region, further parts are dropped.
    [[nodiscard]] static AppLocale fromText(const QString &text);

    friend bool operator==(const AppLocale &, const AppLocale &) = default;
};
}
