#pragma once

#include <QStringList>

namespace lumarquill
{
// The system's preferred user-interface languages, most preferred first, as BCP 47 tags ("zh-Hans-CN", "en-US").
class UiLanguages
{
public:
    virtual ~UiLanguages() = default;
    [[nodiscard]] virtual QStringList preferred() const = 0;
};

class SystemUiLanguages : public UiLanguages
{
public:
    [[nodiscard]] QStringList preferred() const override;
};
}
