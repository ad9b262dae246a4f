/*
 * Translates key combinations from Qt's portable text into GNOME's accelerator syntax, and reads
 * and writes strings as GVariant text. A combination to be stored goes through fromPortable and
 * then literal; one read back goes through strings and then canonical. The canonical form serves
 * comparison alone and is not an accelerator GNOME could read. No state is kept between calls, and
 * text that cannot be expressed or understood gives an empty result.
 */
#include "gnomeaccelerator.h"

#include <QKeySequence>

#include <algorithm>

namespace lumarquill::gnomeaccelerator
{
namespace
{
// X key names of the keys Qt names otherwise (letters, digits and function keys are written as they are).
QString keyName(int key)
{
    static const std::pair<int, const char *> names[] = {
        {Qt::Key_Space, "space"},         {Qt::Key_Return, "Return"},      {Qt::Key_Enter, "KP_Enter"},
        {Qt::Key_Tab, "Tab"},             {Qt::Key_Backspace, "BackSpace"}, {Qt::Key_Delete, "Delete"},
        {Qt::Key_Insert, "Insert"},       {Qt::Key_Home, "Home"},          {Qt::Key_End, "End"},
        {Qt::Key_PageUp, "Page_Up"},      {Qt::Key_PageDown, "Page_Down"}, {Qt::Key_Left, "Left"},
        {Qt::Key_Right, "Right"},         {Qt::Key_Up, "Up"},              {Qt::Key_Down, "Down"},
        {Qt::Key_Escape, "Escape"},       {Qt::Key_Print, "Print"},        {Qt::Key_Pause, "Pause"},
        {Qt::Key_Minus, "minus"},         {Qt::Key_Equal, "equal"},        {Qt::Key_Plus, "plus"},
        {Qt::Key_Comma, "comma"},         {Qt::Key_Period, "period"},      {Qt::Key_Slash, "slash"},
        {Qt::Key_Backslash, "backslash"}, {Qt::Key_Semicolon, "semicolon"}, {Qt::Key_Apostrophe, "apostrophe"},
        {Qt::Key_BracketLeft, "bracketleft"}, {Qt::Key_BracketRight, "bracketright"}, {Qt::Key_QuoteLeft, "grave"},
    };
    // Qt's codes for letters and digits equal their ASCII codes, so the key converts straight to
    // its character: Key_P is 0x50, "P", and becomes "p".
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QString(QChar(key)).toLower();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    for (const auto &[qtKey, name] : names) {
        if (qtKey == key)
            return QString::fromLatin1(name);
    }
    // An empty name makes fromPortable refuse the whole combination.
    return {};
}

// The modifier a GNOME token stands for, in one spelling; empty when it is none.
QString modifierOf(const QString &token)
{
    const QString lower = token.toLower();
    // Spellings of one modifier must end up the same, or canonical would take "<Primary>p" and
    // "<Ctrl>p" for two combinations.
    if (lower == u"control" || lower == u"ctrl" || lower == u"ctl" || lower == u"primary")
        return QStringLiteral("Control");
    if (lower == u"shift" || lower == u"shft")
        return QStringLiteral("Shift");
    if (lower == u"alt" || lower == u"mod1")
        return QStringLiteral("Alt");
    if (lower == u"super" || lower == u"mod4")
        return QStringLiteral("Super");
    if (lower == u"meta")
        return QStringLiteral("Meta");
    if (lower == u"hyper")
        return QStringLiteral("Hyper");
    return {};
}
}

std::optional<QString> fromPortable(const QString &sequence)
{
    const QKeySequence keys = QKeySequence::fromString(sequence, QKeySequence::PortableText);
    // Empty text gives a count of 0 and a sequence of chords such as "Ctrl+K, Ctrl+C" gives 2; an
    // accelerator holds exactly one combination.
    if (keys.count() != 1)
        return std::nullopt;
    const QKeyCombination combination = keys[0];
    const QString name = keyName(combination.key());
    if (name.isEmpty())
        return std::nullopt;
    QString accelerator;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        accelerator += QStringLiteral("<Control>");
    if (modifiers & Qt::ShiftModifier)
        accelerator += QStringLiteral("<Shift>");
    if (modifiers & Qt::AltModifier)
        accelerator += QStringLiteral("<Alt>");
    // Qt's Meta is the key with the Windows logo, which GNOME calls Super.
    if (modifiers & Qt::MetaModifier)
        accelerator += QStringLiteral("<Super>");
    return accelerator + name;
}

QString canonical(const QString &accelerator)
{
    QStringList modifiers;
    qsizetype at = 0;
    // Takes the leading tokens one by one. For "<Primary><Alt>P" the position moves from 0 to 9 to
    // 14, which leaves "P" as the key; the result is "Alt+Control|p".
    while (at < accelerator.size() && accelerator.at(at) == u'<') {
        const qsizetype end = accelerator.indexOf(u'>', at);
        if (end < 0)
            return {};
        const QString modifier = modifierOf(accelerator.mid(at + 1, end - at - 1));
        // An unknown modifier voids the combination. Dropping it instead would make the text equal
        // to the same key without that modifier.
        if (modifier.isEmpty())
            return {};
        if (!modifiers.contains(modifier))
            modifiers.append(modifier);
        at = end + 1;
    }
    const QString key = accelerator.mid(at).trimmed();
    if (key.isEmpty() || key == u"disabled")
        return {};
    // Sorted, so that the order in which the modifiers were written does not matter.
    std::sort(modifiers.begin(), modifiers.end());
    // Key names differ only in case between a letter and its capital ("p", "P").
    return modifiers.join(u'+') + u'|' + key.toLower();
}

QStringList strings(QByteArrayView value)
{
    QStringList found;
    const QString text = QString::fromUtf8(value);
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar quote = text.at(at);
        // Brackets, commas and a type prefix such as "@as" lie outside quotes and are passed over.
        // Either quote character opens a string, and only the same one closes it.
        if (quote != u'\'' && quote != u'"')
            continue;
        QString current;
        qsizetype i = at + 1;
        for (; i < text.size() && text.at(i) != quote; ++i) {
            // The backslash is dropped and the character after it kept, so an escaped quote does
            // not end the string.
            if (text.at(i) == u'\\' && i + 1 < text.size())
                ++i;
            current += text.at(i);
        }
        found.append(current);
        // Now on the closing quote; the loop's own step moves past it, so it is not taken for the
        // start of another string.
        at = i;
    }
    return found;
}

QString literal(const QString &text)
{
    QString escaped = text;
    // Backslashes come first: done second, this would also double the ones just put before quotes.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

QString listLiteral(const QStringList &texts)
{
    // A bare "[]" does not tell GVariant its element type, so the empty list carries it.
    if (texts.isEmpty())
        return QStringLiteral("@as []");
    QStringList literals;
    for (const QString &text : texts)
        literals.append(literal(text));
    return u'[' + literals.join(QStringLiteral(", ")) + u']';
}
}
