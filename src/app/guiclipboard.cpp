/*
 * Sets the clipboard text without suspending; returns an error text if there is no clipboard
 * object, otherwise nothing.
 */
#include "guiclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace lumarquill
{
QCoro::Task<std::optional<QString>> GuiClipboard::setText(QString text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        co_return QStringLiteral("the clipboard is not available");
    clipboard->setText(text, QClipboard::Clipboard);
    co_return std::nullopt;
}
}
