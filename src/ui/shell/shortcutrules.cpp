/*
 * Decides whether a key combination may become a global shortcut, and turns its portable text into
 * the form shown to people. refusalOf reduces the combination to its key and held modifiers, looks
 * it up in a list of everyday keys built on first use, and only then weighs how many modifiers it
 * has.
 */
#include "shortcutrules.h"

#include <QList>
#include <QMetaEnum>

#include <bit>

namespace lumarquill::shortcutrules
{
namespace
{
constexpr Qt::KeyboardModifiers heldModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Drops flags such as the keypad one, because comparing combinations compares every modifier: Ctrl
// with the keypad's Left must equal the Ctrl+Left in the list.
QKeyCombination plain(QKeyCombination combination)
{
    return QKeyCombination(combination.keyboardModifiers() & heldModifiers, combination.key());
}

// The platform's standard keys that take a modifier other than Shift, and the editing keys every desktop knows
// whatever the platform theme says (the offscreen and minimal platforms list few).
const QList<QKeyCombination> &commonKeys()
{
    static const QList<QKeyCombination> keys = [] {
        QList<QKeyCombination> list;
        const QMetaEnum standardKeys = QMetaEnum::fromType<QKeySequence::StandardKey>();
        for (int i = 0; i < standardKeys.keyCount(); ++i) {
            const auto standardKey = static_cast<QKeySequence::StandardKey>(standardKeys.value(i));
            for (const QKeySequence &binding : QKeySequence::keyBindings(standardKey)) {
                // Bindings of several chords are skipped, and so are those with Shift alone or no
                // modifier; the modifier count in refusalOf judges these.
                if (binding.count() == 1 && (binding[0].keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                    list.append(plain(binding[0]));
            }
        }
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_C, Qt::Key_F, Qt::Key_N, Qt::Key_O, Qt::Key_P, Qt::Key_S, Qt::Key_V, Qt::Key_W, Qt::Key_X,
                                  Qt::Key_Y, Qt::Key_Z, Qt::Key_Insert, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right,
                                  Qt::Key_Home, Qt::Key_End})
            list.append(QKeyCombination(Qt::ControlModifier, key));
        for (const Qt::Key key : {Qt::Key_Z, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End})
            list.append(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, key));
        return list;
    }();
    return keys;
}
}

Refusal refusalOf(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return Refusal::None;
    const QKeyCombination combination = plain(sequence[0]);
    // Comes before the modifier count, so that Ctrl+Shift+Z is refused although it holds two
    // modifiers.
    if (commonKeys().contains(combination))
        return Refusal::CommonKey;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    const Qt::Key key = combination.key();
    if (modifiers & Qt::MetaModifier || (key >= Qt::Key_F1 && key <= Qt::Key_F35))
        return Refusal::None;
    // Each modifier is one bit: Ctrl+Alt counts 2 and passes, Alt alone counts 1 and is TooSimple.
    const auto count = std::popcount(static_cast<unsigned>((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)).toInt()));
    return count >= 2 ? Refusal::None : Refusal::TooSimple;
}

QString readable(const QString &sequence)
{
    return QKeySequence::fromString(sequence, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}
}
