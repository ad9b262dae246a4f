#pragma once

#include <QString>

#include <optional>

namespace lumarquill
{
// The user's well-known folders. An absent value means the system reports no such folder.
class KnownFolders
{
public:
    virtual ~KnownFolders() = default;
    [[nodiscard]] virtual std::optional<QString> applicationSupport() const = 0;
    [[nodiscard]] virtual std::optional<QString> documents() const = 0;
    [[nodiscard]] virtual std::optional<QString> downloads() const = 0;
    [[nodiscard]] virtual std::optional<QString> temp() const = 0;
};

// QStandardPaths: XDG folders on Linux, the shell's known folders on Windows.
class StandardKnownFolders : public KnownFolders
{
public:
    [[nodiscard]] std::optional<QString> applicationSupport() const override;
    [[nodiscard]] std::optional<QString> documents() const override;
    [[nodiscard]] std::optional<QString> downloads() const override;
    [[nodiscard]] std::optional<QString> temp() const override;
};
}
