#include "model/jsonwriter.h"

#include "platform/hugepages.h"

#include <cstring>

namespace lumarquill
{
JsonWriter::JsonWriter(qsizetype reserveBytes)
    : m_writer(m_buffer)
{
    if (reserveBytes > 0) {
        m_buffer.Reserve(size_t(reserveBytes));
        // A whole library's text is large: fill it in huge pages where the system offers them.
        hugepages::preferFor(const_cast<char *>(m_buffer.GetString()), reserveBytes);
    }
}

QByteArray JsonWriter::toByteArray() const
{
    const std::string_view text = view();
    QByteArray bytes(qsizetype(text.size()), Qt::Uninitialized);
    hugepages::preferFor(bytes.data(), bytes.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

void JsonWriter::string(QStringView text)
{
    const qsizetype needed = m_encoder.requiredSpace(text.size());
    if (m_scratch.size() < size_t(needed))
        m_scratch.resize(size_t(needed));
    char *end = m_encoder.appendToBuffer(m_scratch.data(), text);
    m_writer.String(m_scratch.data(), rapidjson::SizeType(end - m_scratch.data()));
}
}
