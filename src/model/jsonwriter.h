#pragma once

#include <QByteArray>
#include <QStringConverter>
#include <QStringView>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string_view>
#include <vector>

namespace lumarquill
{
// Compact JSON output in UTF-8: keys in the order written, characters outside ASCII unescaped, no spaces or
// line breaks. QString text is encoded to UTF-8 on the way (an unpaired surrogate becomes U+FFFD).
class JsonWriter
{
public:
    // reserveBytes pre-sizes the output, e.g. to the size of the last file written.
    explicit JsonWriter(qsizetype reserveBytes = 0);

    void startArray() { m_writer.StartArray(); }
    void endArray() { m_writer.EndArray(); }
    void startObject() { m_writer.StartObject(); }
    void endObject() { m_writer.EndObject(); }
    void key(std::string_view utf8) { m_writer.Key(utf8.data(), rapidjson::SizeType(utf8.size())); }
    void string(QStringView text);
    void utf8String(std::string_view utf8) { m_writer.String(utf8.data(), rapidjson::SizeType(utf8.size())); }
    void null() { m_writer.Null(); }
    void boolean(bool value) { m_writer.Bool(value); }
    void integer(qint64 value) { m_writer.Int64(value); }

    // The text written so far; valid until the next write.
    [[nodiscard]] std::string_view view() const { return {m_buffer.GetString(), m_buffer.GetSize()}; }
    [[nodiscard]] QByteArray toByteArray() const;
    // Drops the text written so far (keeping its memory for what follows), as when it has been handed on; the
    // writing goes on where it was.
    void clearText() { m_buffer.Clear(); }

private:
    // rapidjson's writer, with its separator before a value open to strings written straight into the buffer.
    class Writer : public rapidjson::Writer<rapidjson::StringBuffer>
    {
    public:
        using rapidjson::Writer<rapidjson::StringBuffer>::Writer;
        void beforeValue(rapidjson::Type type) { Prefix(type); }
        void stringAfterSeparator(const char *utf8, size_t size) { WriteString(utf8, rapidjson::SizeType(size)); }
    };

    // Writes the text as a JSON string, quotes and escapes as rapidjson writes them; false (nothing written)
    // for text holding a surrogate, which the encoder's way handles.
    bool writeStringDirectly(QStringView text);

    rapidjson::StringBuffer m_buffer;
    Writer m_writer;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::vector<char> m_scratch;
};
}
