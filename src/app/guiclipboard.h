/*
 * Declares the clipboard that reads and writes through Qt, where putBack() restores what
 * contents() saved only while our own text is still there.
 */
#pragma once

#include "platform/clipboard.h"

namespace lumarquill
{
// The system clipboard through Qt's GUI application.
class GuiClipboard : public Clipboard
{
public:
    QCoro::Task<std::optional<QString>> setText(QString text) override;
    [[nodiscard]] std::unique_ptr<QMimeData> contents(Board board) const override;
    bool setSelectionText(const QString &text) override;
    void putBack(Board board, std::unique_ptr<QMimeData> earlier, const QString &ours) override;
};
}
