#include "model/jsonwriter.h"

namespace lumarquill
{
JsonWriter::JsonWriter(qsizetype reserveBytes)
    : m_writer(m_buffer)
{
    if (reserveBytes > 0)
        m_buffer.Reserve(size_t(reserveBytes));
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
