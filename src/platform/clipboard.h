#pragma once

#include <QCoroTask>
#include <QMimeData>
#include <QString>

#include <memory>
#include <optional>

namespace lumarquill
{
// Whether what a board holds is marked as not to be kept: a password manager's copy (KDE's
// x-kde-passwordManagerHint, Windows' clipboard-history exclusion formats). Such content is never kept for later or
// put back.
[[nodiscard]] bool isMarkedSecret(const QMimeData &data);

// The system clipboard, written as plain text. The application provides the GUI implementation; the core and
// its tests see only this interface.
class Clipboard
{
public:
    // The clipboard proper, or X11's primary selection (the text selected last, which xterm pastes).
    enum class Board { Clipboard, Selection };

    virtual ~Clipboard() = default;

    // Puts the text on the clipboard and completes when the write has finished. Gives the failure's text when
    // the clipboard could not take it, nothing on success.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> setText(QString text) = 0;

    // For putting back what a paste replaced. What a board holds now, in each of its formats; null when it
    // holds nothing (or the system has no such board). Content marked secret comes as its marks alone.
    [[nodiscard]] virtual std::unique_ptr<QMimeData> contents(Board) const { return nullptr; }
    // Puts text on X11's primary selection; false where there is none.
    virtual bool setSelectionText(const QString &) { return false; }
    // Puts back what a board held (null: empties it), unless it holds other text than ours by now: something
    // copied meanwhile stays.
    virtual void putBack(Board, std::unique_ptr<QMimeData> earlier, const QString &ours)
    {
        Q_UNUSED(earlier)
        Q_UNUSED(ours)
    }
};
}
