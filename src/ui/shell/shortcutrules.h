#pragma once

#include <QKeySequence>
#include <QString>

namespace lumarquill::shortcutrules
{
// Why a key combination may not be the global shortcut, which takes it from every program on the desktop.
enum class Refusal {
    None,
    // A key other programs use for their everyday work (copy, paste, find, save, move by word…).
    CommonKey,
    // One modifier with a letter, digit or other key: pressed by accident while typing elsewhere.
    TooSimple,
};

// A global shortcut needs two of Ctrl, Alt and Shift, or Super, or a function key, and must not be one of
// the platform's standard keys.
[[nodiscard]] Refusal refusalOf(const QKeySequence &sequence);

// How a combination in Qt's portable text reads in the settings row and in messages ("Ctrl+Alt+P").
[[nodiscard]] QString readable(const QString &sequence);
}
