#include "guiclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace lumarquill
{
namespace
{
QClipboard::Mode modeOf(Clipboard::Board board)
{
    return board == Clipboard::Board::Selection ? QClipboard::Selection : QClipboard::Clipboard;
}
}

QCoro::Task<std::optional<QString>> GuiClipboard::setText(QString text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        co_return QStringLiteral("the clipboard is not available");
    clipboard->setText(text, QClipboard::Clipboard);
    co_return std::nullopt;
}

std::unique_ptr<QMimeData> GuiClipboard::contents(Board board) const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || (board == Board::Selection && !clipboard->supportsSelection()))
        return nullptr;
    const QMimeData *now = clipboard->mimeData(modeOf(board));
    if (!now || now->formats().isEmpty())
        return nullptr;
    if (isMarkedSecret(*now)) {
        // Its mark alone: the password itself is not copied into this program.
        auto mark = std::make_unique<QMimeData>();
        mark->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
        return mark;
    }
    // Copied whole: the program that owns it may be gone by the time it is put back.
    auto kept = std::make_unique<QMimeData>();
    for (const QString &format : now->formats()) {
        const QByteArray data = now->data(format);
        if (!data.isEmpty())
            kept->setData(format, data);
    }
    if (now->hasImage())
        kept->setImageData(now->imageData());
    return kept->formats().isEmpty() ? nullptr : std::move(kept);
}

bool GuiClipboard::setSelectionText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection())
        return false;
    clipboard->setText(text, QClipboard::Selection);
    return true;
}

void GuiClipboard::putBack(Board board, std::unique_ptr<QMimeData> earlier, const QString &ours)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || (board == Board::Selection && !clipboard->supportsSelection()))
        return;
    const QClipboard::Mode mode = modeOf(board);
    // Another program owns it once something was copied there; our own later copy changed the text.
#ifdef Q_OS_WIN
    // There the paste's own window holds the prompt while it waits, and tells when another program empties it.
    const bool owned = true;
#else
    const bool owned = board == Board::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
#endif
    if (!owned || clipboard->text(mode) != ours)
        return;
    if (earlier)
        clipboard->setMimeData(earlier.release(), mode);
    else
        clipboard->clear(mode);
}
}
