#pragma once

#include "platform/clipboard.h"

namespace lumarquill
{
// The system clipboard through Qt's GUI application.
class GuiClipboard : public Clipboard
{
public:
    QCoro::Task<std::optional<QString>> setText(QString text) override;
};
}
