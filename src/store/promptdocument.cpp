#include "store/promptdocument.h"

#include "model/jsonreading.h"
#include "model/jsonvalue.h"
#include "model/jsonwriter.h"
#include "platform/hugepages.h"

#include <algorithm>

namespace lumarquill
{
JsonText::JsonText(QByteArrayView utf8)
{
    m_bytes.reserve(utf8.size() + padding);
    m_bytes.append(utf8);
}

JsonText::JsonText(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    m_bytes.resize(encoder.requiredSpace(text.size()) + padding);
    char *end = encoder.appendToBuffer(m_bytes.data(), text);
    m_bytes.resize(end - m_bytes.constData());
}

JsonText JsonText::adopt(QByteArray bytes)
{
    JsonText text;
    if (bytes.capacity() - bytes.size() < padding)
        bytes.reserve(bytes.size() + padding);
    text.m_bytes = std::move(bytes);
    return text;
}

namespace promptdocument
{
void write(JsonWriter &writer, const QList<Prompt> &prompts)
{
    writer.startArray();
    for (const Prompt &prompt : prompts)
        prompt.toJson(writer);
    writer.endArray();
}

QByteArray encode(const QList<Prompt> &prompts, qsizetype reserveBytes)
{
    JsonWriter writer(reserveBytes);
    write(writer, prompts);
    return writer.toByteArray();
}

bool writeInParts(const QList<Prompt> &prompts, const std::function<bool(QByteArrayView part)> &part)
{
    constexpr qsizetype partBytes = qsizetype(4) * 1024 * 1024;
    JsonWriter writer(partBytes + partBytes / 4);
    const auto handOn = [&writer, &part] {
        const std::string_view text = writer.view();
        const bool taken = part(QByteArrayView(text.data(), qsizetype(text.size())));
        writer.clearText();
        return taken;
    };
    writer.startArray();
    for (const Prompt &prompt : prompts) {
        prompt.toJson(writer);
        if (qsizetype(writer.view().size()) >= partBytes && !handOn())
            return false;
    }
    writer.endArray();
    return handOn();
}

namespace
{
Decoded failure(const QString &error, std::optional<QString> location = std::nullopt)
{
    return {{}, error, std::move(location)};
}

// From this size of text on, the records read from it are given huge pages, whether it is read in one piece or
// in several smaller ones (whose number depends on the processors).
constexpr qsizetype hugeHeapsFrom = qsizetype(24) * 1024 * 1024;

// How much of the bytes behind the reading position is kept when the rest is given back.
constexpr qsizetype keptBehind = qsizetype(1) * 1024 * 1024;

QString byteLocation(const char *data, qsizetype size, simdjson::ondemand::document &document)
{
    const char *position = nullptr;
    if (document.current_location().get(position))
        return QStringLiteral("at the end of the text (%1 bytes)").arg(size);
    return QStringLiteral("at byte %1 of %2").arg(position - data).arg(size);
}
}

Decoded decode(const JsonText &json, const Timestamp &readingTime, Mode mode)
{
    return decode(json.data(), json.size(), json.capacity(), readingTime, mode);
}

Decoded decode(const char *data, qsizetype size, qsizetype readable, const Timestamp &readingTime, Mode mode, const char *givesBackFrom,
    qsizetype textSize)
{
    if (readable - size < JsonText::padding)
        return failure(QStringLiteral("internal error: the text lacks its padding"));

    simdjson::ondemand::parser parser;
    if (const auto error = json::prepareParser(parser, size_t(size)))
        return failure(QStringLiteral("the text is not JSON: ") + json::errorText(error));
    simdjson::ondemand::document document;
    const simdjson::padded_string_view view(data, size_t(size), size_t(readable));
    if (const auto error = parser.iterate(view).get(document))
        return failure(QStringLiteral("the text is not JSON: ") + json::errorText(error));

    const auto syntaxError = [&](simdjson::error_code error) {
        return failure(QStringLiteral("the text is not JSON: ") + json::errorText(error), byteLocation(data, size, document));
    };

    simdjson::ondemand::json_type type;
    if (const auto error = document.type().get(type))
        return syntaxError(error);
    if (type != simdjson::ondemand::json_type::array) {
        // Read it through, so the log can say whether it is JSON of another shape or no JSON at all.
        if (const auto error = json::checkDocument(document, std::string_view(data, size_t(size))))
            return syntaxError(error);
        return failure(QStringLiteral("the JSON text is not an array"));
    }
    simdjson::ondemand::array array;
    if (const auto error = document.get_array().get(array))
        return syntaxError(error);

    Decoded decoded;
    const char *const firstGivenBack = givesBackFrom;
    QSet<QString> tagPool;
    qsizetype index = 0;
    for (auto element : array) {
        JsonValue value;
        value.tagPool = &tagPool;
        if (const auto error = element.get(value.value))
            return syntaxError(error);
        ++index;
        if (decoded.error) {
            // An element was refused; the rest is still read to find out whether the text is JSON at all.
            if (const auto error = json::skipValue(value.value)) {
                if (error == simdjson::DEPTH_ERROR && mode == Mode::KeepReadPrompts)
                    return decoded; // nesting too deep to check: what was read before the refusal stands
                return syntaxError(error);
            }
            continue;
        }
        Prompt::ReadResult read = Prompt::fromJson(value, readingTime);
        if (read.failure == Prompt::ReadFailure::Syntax
            || (read.failure == Prompt::ReadFailure::TooDeep && mode == Mode::AllOrNothing))
            return failure(QStringLiteral("the text is not JSON: ") + read.error, byteLocation(data, size, document));
        if (read.failure != Prompt::ReadFailure::None) {
            decoded.error = QStringLiteral("element %1 cannot be read as a prompt: %2").arg(index).arg(read.error);
            decoded.errorElement = index;
            decoded.location = QStringLiteral("element %1, ").arg(index) + byteLocation(data, size, document);
            // Past nesting too deep to follow nothing can be read: the load stops at this element.
            if (read.failure == Prompt::ReadFailure::TooDeep)
                return decoded;
            continue;
        }
        decoded.prompts.append(std::move(*read.prompt));
        // A large library fills the worker's allocator heaps; ask for huge pages for them as they appear. A
        // smaller one faults its pages in quickly enough, and would keep a partly used huge page for good.
        if (std::max(size, textSize) >= hugeHeapsFrom && decoded.prompts.size() % 256 == 1)
            hugepages::preferAround(decoded.prompts.last().content().constData());
        // The bytes read are given back as the records take their place, keeping some behind for the reader.
        const char *position = nullptr;
        if (givesBackFrom && decoded.prompts.size() % 64 == 0 && !document.current_location().get(position)
            && position - givesBackFrom > 2 * keptBehind)
            givesBackFrom = hugepages::giveBack(givesBackFrom, position - keptBehind);
    }
    // Anything after the array's closing bracket makes the text something other than JSON.
    if (!document.current_location().error())
        return syntaxError(simdjson::TRAILING_CONTENT);
    // Read through: what is left of the bytes goes back too, to the page (the parts before the first huge page
    // and after the last), so no piece keeps megabytes at its ends while the others are still read.
    if (firstGivenBack)
        hugepages::giveBackPages(firstGivenBack, data + size);
    if (decoded.error && mode == Mode::AllOrNothing)
        decoded.prompts.clear();
    return decoded;
}
}
}
