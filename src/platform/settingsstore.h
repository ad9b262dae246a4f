#pragma once

#include <QString>

#include <optional>

namespace lumarquill
{
// A persisted key-value store of text values.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    [[nodiscard]] virtual std::optional<QString> value(const QString &key) const = 0;
    // Both return false when the store could not be written.
    virtual bool setValue(const QString &key, const QString &value) = 0;
    virtual bool remove(const QString &key) = 0;
};

// QSettings: an INI file under $XDG_CONFIG_HOME/Lumarquill on Linux, the registry on Windows.
class QSettingsStore : public SettingsStore
{
public:
    [[nodiscard]] std::optional<QString> value(const QString &key) const override;
    bool setValue(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;
};
}
