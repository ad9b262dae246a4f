#pragma once

#include "platform/settingsstore.h"

#include <QHash>
#include <QStringList>

// A settings store in memory that records every write, and can be made to refuse writes.
class MemorySettingsStore : public lumarquill::SettingsStore
{
public:
    std::optional<QString> value(const QString &key) const override
    {
        const auto it = values.constFind(key);
        return it == values.cend() ? std::nullopt : std::optional(*it);
    }

    bool setValue(const QString &key, const QString &value) override
    {
        writes << key + QStringLiteral("=") + value;
        if (!writable)
            return false;
        values.insert(key, value);
        return true;
    }

    bool remove(const QString &key) override
    {
        writes << QStringLiteral("remove ") + key;
        if (!writable)
            return false;
        values.remove(key);
        return true;
    }

    QHash<QString, QString> values;
    QStringList writes; // "key=value" or "remove key", in call order
    bool writable = true;
};
