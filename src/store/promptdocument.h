#pragma once

#include "model/prompt.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace lumarquill
{
class JsonWriter;

// UTF-8 JSON text with the spare bytes after its end that the reader needs to look past the last character.
class JsonText
{
public:
    static constexpr qsizetype padding = 64;

    JsonText() = default;
    explicit JsonText(QByteArrayView utf8);
    explicit JsonText(const QString &text);
    // Takes bytes whose capacity may already hold the padding (as the file reader leaves them).
    static JsonText adopt(QByteArray bytes);

    [[nodiscard]] const char *data() const { return m_bytes.constData(); }
    [[nodiscard]] char *bytes() { return m_bytes.data(); }
    [[nodiscard]] qsizetype size() const { return m_bytes.size(); }
    [[nodiscard]] qsizetype capacity() const { return m_bytes.capacity(); }

private:
    QByteArray m_bytes;
};

// The prompt file and the export document: one compact JSON array of prompt objects, in list order.
namespace promptdocument
{
void write(JsonWriter &writer, const QList<Prompt> &prompts);
// The whole document as bytes; reserveBytes pre-sizes the output (for example to the last file's size).
[[nodiscard]] QByteArray encode(const QList<Prompt> &prompts, qsizetype reserveBytes = 0);
// The same bytes handed to part a few megabytes at a time, in order, as they are made; stops when part gives
// false, and gives whether every part was taken.
bool writeInParts(const QList<Prompt> &prompts, const std::function<bool(QByteArrayView part)> &part);

enum class Mode {
    // Loading the prompt file: the records read before an element that cannot be read are kept.
    KeepReadPrompts,
    // Importing: one element that cannot be read refuses the whole document.
    AllOrNothing,
};

struct Decoded {
    QList<Prompt> prompts; // with an error: the records read before it (KeepReadPrompts), else none
    std::optional<QString> error;
    std::optional<QString> location; // where in the document the error lies, for the log
    qsizetype errorElement = 0;      // the element refused, counted from 1 (0: the text itself is at fault)
};

// Reads the text as a JSON array of prompt objects. The text must be JSON throughout (a syntax error anywhere
// keeps no record at all, and is what the error says), and an array; then its elements are read in order with
// Prompt::fromJson. Arrays and objects nested deeper than json::maxNesting are not followed: for an import
// that makes the text not JSON; a load takes the element that holds them as unreadable and stops there.
[[nodiscard]] Decoded decode(const JsonText &json, const Timestamp &readingTime, Mode mode);
// The same over size bytes at data, with at least readable bytes there (size and the padding). With
// givesBackFrom, the memory of the bytes from there on is given back to the system as they have been read.
// textSize is the size of the whole text these bytes are a piece of (size when they are all of it).
[[nodiscard]] Decoded decode(const char *data, qsizetype size, qsizetype readable, const Timestamp &readingTime, Mode mode,
                             const char *givesBackFrom = nullptr, qsizetype textSize = -1);
// The same as decode, quicker and leaner for a large text: its elements are read in pieces side by side, and
// the memory of the bytes read is given back as the records are made, so the text and the library are never
// both held whole. Gives nothing when the text must be read in one piece after all (a fault in it, which
// decode() tells as always): the text is used up by then and must be made afresh for that.
[[nodiscard]] std::optional<Decoded> decodeInPieces(JsonText json, const Timestamp &readingTime, Mode mode);
}
}
