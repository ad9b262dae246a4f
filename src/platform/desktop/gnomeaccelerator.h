#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarquill::gnomeaccelerator
{
// GNOME's form of a combination written in Qt's portable text ("Ctrl+Alt+P" -> "<Control><Alt>p"), or nothing
// when GNOME has no name for its key.
[[nodiscard]] std::optional<QString> fromPortable(const QString &sequence);

// One form for every way GNOME writes the same combination ("<Primary><Alt>P", "<Alt><Control>p"), to compare
// them; empty for no combination ('', "disabled").
[[nodiscard]] QString canonical(const QString &accelerator);

// The strings in a value as gsettings prints it in GVariant text: "['<Super>a', '']" or "'<Super>a'"; values
// that hold no strings (numbers, "@as []") give none.
[[nodiscard]] QStringList strings(QByteArrayView value);

// A text as a GVariant string literal ("'it''s'" never: "'it\\'s'").
[[nodiscard]] QString literal(const QString &text);
// A list of texts as a GVariant array of strings ("@as []" when empty).
[[nodiscard]] QString listLiteral(const QStringList &texts);
}
