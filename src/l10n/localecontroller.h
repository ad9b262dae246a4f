#pragma once

#include "l10n/applocale.h"

#include <QObject>
#include <QString>

#include <optional>

namespace lumarquill
{
class SettingsStore;

// The user's interface-language choice: none (follow the system), or a locale. Persisted in the settings store
// under "i18n.locale"; following the system removes the key. Observers connect to changed(), which comes once
// when the saved choice has been read and once after every setLocale write has finished.
class LocaleController : public QObject
{
    Q_OBJECT
    // The stored text form ("en", "zh", "zh_CN", ...); empty while following the system.
    Q_PROPERTY(QString localeText READ localeText NOTIFY changed)
    // Which of the settings page's choices is in effect: "system", "en", "zh" (any region), or "other"
    // for a hand-edited value of another language, which marks none of them.
    Q_PROPERTY(QString choice READ choice NOTIFY changed)
    // False until the saved choice has been read.
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY changed)

public:
    static constexpr QStringView settingsKey = u"i18n.locale";

    // Reads and writes through the given store, or through Platform::instance().settings() when none is given.
    // Reading the saved choice starts at once but runs from the event loop, so it never holds up the first frame.
    explicit LocaleController(SettingsStore *store = nullptr, QObject *parent = nullptr);

    [[nodiscard]] std::optional<AppLocale> locale() const { return m_locale; }
    [[nodiscard]] QString localeText() const;
    [[nodiscard]] QString choice() const;
    [[nodiscard]] bool isLoaded() const { return m_loaded; }

    // Takes the new value at once; stores it (none removes the key) from the event loop and notifies when the
    // store has finished. Setting the current value again stores and notifies again.
    void setLocale(const std::optional<AppLocale> &locale);

    // The settings page's three choices: "system", "en" or "zh". Anything else is refused and returns false.
    Q_INVOKABLE bool setChoice(const QString &choice);

Q_SIGNALS:
    void changed();

private:
    void loadSavedLocale();
    void store(const std::optional<AppLocale> &locale);
    [[nodiscard]] SettingsStore &settings() const;

    SettingsStore *m_store;
    std::optional<AppLocale> m_locale;
    bool m_loaded = false;
    bool m_setBeforeLoad = false;
};
}
