#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace lumarquill
{
// The system clipboard, written as plain text. The application provides the GUI implementation; the core and
// its tests see only this interface.
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    // Puts the text on the clipboard and completes when the write has finished. Gives the failure's text when
    // the clipboard could not take it, nothing on success.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> setText(QString text) = 0;
};
}
