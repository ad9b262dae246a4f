#include "store/formats/ziparchive.h"

#include <zlib.h>

#include <QStringDecoder>
#include <QtEndian>

namespace lumarquill::zip
{
namespace
{
constexpr quint32 localSignature = 0x04034b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 endSignature = 0x06054b50;
constexpr quint32 end64Signature = 0x06064b50;
constexpr quint32 locator64Signature = 0x07064b50;
constexpr qsizetype endSize = 22;
constexpr qsizetype end64Size = 56;
constexpr qsizetype locator64Size = 20;
constexpr quint32 wide = 0xFFFFFFFF; // a size or offset given in the ZIP64 fields
constexpr quint16 utf8Flag = 0x0800;

quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}
quint64 u64(const char *p)
{
    return qFromLittleEndian<quint64>(p);
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void put64(QByteArray &out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// The entry's sizes and offset that its central record gives as 0xFFFFFFFF, from its ZIP64 extra field, in the
// field's order; false when the field is missing or too short.
bool readWideFields(QByteArrayView extra, std::initializer_list<quint64 *> fields)
{
    qsizetype at = 0;
    while (at + 4 <= extra.size()) {
        const quint16 id = u16(extra.data() + at);
        const quint16 length = u16(extra.data() + at + 2);
        if (at + 4 + length > extra.size())
            return false;
        if (id == 0x0001) {
            qsizetype field = at + 4;
            for (quint64 *value : fields) {
                if (*value != wide)
                    continue;
                if (field + 8 > at + 4 + length)
                    return false;
                *value = u64(extra.data() + field);
                field += 8;
            }
            return true;
        }
        at += 4 + length;
    }
    return false;
}

ReadResult failed(Failure failure, const QString &detail, const QString &entry = {})
{
    ReadResult result;
    result.failure = failure;
    result.detail = detail;
    result.entry = entry;
    return result;
}

// Inflates raw deflate data into exactly expected bytes; false when it is broken or holds more or less.
bool inflateExactly(QByteArrayView packed, qint64 expected, QByteArray &out)
{
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    out.resize(qsizetype(expected));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(expected);
    int status = inflate(&stream, Z_FINISH);
    if (status == Z_BUF_ERROR && stream.avail_out == 0) {
        // Full, but not at the end: it holds more than it says. One more byte tells.
        char extra = 0;
        stream.next_out = reinterpret_cast<Bytef *>(&extra);
        stream.avail_out = 1;
        status = inflate(&stream, Z_FINISH);
        if (stream.avail_out == 0)
            status = Z_DATA_ERROR;
    }
    const bool complete = status == Z_STREAM_END && stream.total_out == uLong(expected);
    inflateEnd(&stream);
    return complete;
}
}

bool looksLikeArchive(QByteArrayView bytes)
{
    return bytes.size() >= 4 && (u32(bytes.data()) == localSignature || u32(bytes.data()) == endSignature);
}

ReadResult read(QByteArrayView archive, const std::function<bool(const QString &name)> &wanted, const Limits &limits)
{
    const qsizetype size = archive.size();
    const char *data = archive.data();
    if (size < endSize)
        return failed(Failure::Damaged, QStringLiteral("too short for an archive"));
    // The end record sits at the end, behind a comment of at most 65535 bytes.
    qsizetype end = -1;
    for (qsizetype at = size - endSize; at >= 0 && at >= size - endSize - 65535; --at) {
        if (u32(data + at) == endSignature && at + endSize + u16(data + at + 20) == size) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return failed(Failure::Damaged, QStringLiteral("no end of the central directory"));
    const quint16 disk = u16(data + end + 4);
    quint64 count = u16(data + end + 10);
    quint64 directorySize = u32(data + end + 12);
    quint64 directoryOffset = u32(data + end + 16);
    if (disk != 0 || u16(data + end + 8) != count)
        return failed(Failure::Unsupported, QStringLiteral("an archive split over several files"));
    // The directory ends where the records at the end begin.
    qsizetype directoryLimit = end;
    if (count == 0xFFFF || directoryOffset == wide || directorySize == wide) {
        // ZIP64, as archivers write for 65535 entries or more: the real figures are in a record before the end.
        const qsizetype locator = end - locator64Size;
        if (locator < 0 || u32(data + locator) != locator64Signature)
            return failed(Failure::Damaged, QStringLiteral("the ZIP64 end record is missing"));
        const quint64 record = u64(data + locator + 8);
        if (u32(data + locator + 4) != 0 || u32(data + locator + 16) > 1)
            return failed(Failure::Unsupported, QStringLiteral("an archive split over several files"));
        if (locator < end64Size || record > quint64(locator - end64Size) || u32(data + record) != end64Signature)
            return failed(Failure::Damaged, QStringLiteral("the ZIP64 end record is missing"));
        const char *end64 = data + record;
        if (u32(end64 + 16) != 0 || u32(end64 + 20) != 0 || u64(end64 + 24) != u64(end64 + 32))
            return failed(Failure::Unsupported, QStringLiteral("an archive split over several files"));
        count = u64(end64 + 32);
        directorySize = u64(end64 + 40);
        directoryOffset = u64(end64 + 48);
        directoryLimit = qsizetype(record);
    }
    if (directoryOffset > quint64(directoryLimit) || directorySize > quint64(directoryLimit) - directoryOffset)
        return failed(Failure::Damaged, QStringLiteral("the central directory lies outside the archive"));

    ReadResult result;
    qint64 total = 0;
    qsizetype at = qsizetype(directoryOffset);
    const qsizetype directoryEnd = at + qsizetype(directorySize);
    for (quint64 i = 0; i < count; ++i) {
        if (at + 46 > directoryEnd || u32(data + at) != centralSignature)
            return failed(Failure::Damaged, QStringLiteral("the central directory is broken"));
        const quint16 flags = u16(data + at + 8);
        const quint16 method = u16(data + at + 10);
        const quint32 crc = u32(data + at + 16);
        quint64 packedSize = u32(data + at + 20);
        quint64 unpackedSize = u32(data + at + 24);
        const quint16 nameLength = u16(data + at + 28);
        const quint16 extraLength = u16(data + at + 30);
        const quint16 commentLength = u16(data + at + 32);
        quint64 localOffset = u32(data + at + 42);
        if (at + 46 + nameLength + extraLength + commentLength > directoryEnd)
            return failed(Failure::Damaged, QStringLiteral("the central directory is broken"));
        const QByteArrayView rawName(data + at + 46, nameLength);
        const QByteArrayView extra(data + at + 46 + nameLength, extraLength);
        at += 46 + nameLength + extraLength + commentLength;
        // Names are UTF-8 when flagged, and in practice nearly always; other bytes become replacement characters.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString name = decoder.decode(rawName);
        if (name.endsWith(u'/') || !wanted(name))
            continue;
        if (flags & 0x0001)
            return failed(Failure::Unsupported, QStringLiteral("an encrypted entry"), name);
        if (method != 0 && method != 8)
            return failed(Failure::Unsupported, QStringLiteral("compression method %1").arg(method), name);
        if ((packedSize == wide || unpackedSize == wide || localOffset == wide)
            && !readWideFields(extra, { &unpackedSize, &packedSize, &localOffset }))
            return failed(Failure::Damaged, QStringLiteral("an entry's ZIP64 sizes are missing"), name);
        if (unpackedSize > quint64(limits.entryBytes))
            return failed(Failure::TooLarge, QStringLiteral("the entry unpacks to %1 bytes").arg(unpackedSize), name);
        total += qint64(unpackedSize);
        if (total > limits.totalBytes)
            return failed(Failure::TooLarge, QStringLiteral("the entries unpack to more than %1 bytes").arg(limits.totalBytes), name);
        if (size < 30 || localOffset > quint64(size - 30) || u32(data + localOffset) != localSignature)
            return failed(Failure::Damaged, QStringLiteral("an entry's header is missing"), name);
        const qsizetype local = qsizetype(localOffset);
        const qsizetype start = local + 30 + u16(data + local + 26) + u16(data + local + 28);
        if (start > size || packedSize > quint64(size - start))
            return failed(Failure::Damaged, QStringLiteral("an entry reaches past the archive's end"), name);
        const QByteArrayView packed(data + start, qsizetype(packedSize));
        Entry entry;
        entry.name = name;
        if (method == 0) {
            if (packedSize != unpackedSize)
                return failed(Failure::Damaged, QStringLiteral("a stored entry's sizes differ"), name);
            entry.data = packed.toByteArray();
        } else if (!inflateExactly(packed, unpackedSize, entry.data)) {
            return failed(Failure::Damaged, QStringLiteral("an entry cannot be unpacked"), name);
        }
        if (crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()), uInt(entry.data.size())) != crc)
            return failed(Failure::Damaged, QStringLiteral("an entry's checksum is wrong"), name);
        result.entries.append(std::move(entry));
    }
    return result;
}

Writer::Writer(Sink sink) : m_sink(std::move(sink))
{ }

bool Writer::put(QByteArrayView bytes)
{
    if (m_failed || !m_sink(bytes))
        m_failed = true;
    m_offset += quint64(bytes.size());
    return !m_failed;
}

bool Writer::add(const QString &name, QByteArrayView data)
{
    const QByteArray utf8Name = name.toUtf8();
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.data()), uInt(data.size())));
    QByteArray packed;
    quint16 method = 8;
    {
        z_stream stream {};
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return m_failed = true, false;
        packed.resize(qsizetype(deflateBound(&stream, uLong(data.size()))));
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef *>(packed.data());
        stream.avail_out = uInt(packed.size());
        const int status = deflate(&stream, Z_FINISH);
        packed.resize(qsizetype(stream.total_out));
        deflateEnd(&stream);
        if (status != Z_STREAM_END)
            return m_failed = true, false;
    }
    if (packed.size() >= data.size()) {
        packed = data.toByteArray();
        method = 0;
    }
    // Entries stay within the 32-bit sizes and offsets; only the count may need the ZIP64 end record.
    if (m_offset + quint64(packed.size()) + quint64(utf8Name.size()) + 30 >= 0xFFFFFFFFull)
        return m_failed = true, false;

    const auto header = [&](QByteArray &out) {
        put16(out, 20); // version needed: 2.0
        put16(out, utf8Flag);
        put16(out, method);
        put16(out, 0); // time
        put16(out, 0x21); // date: 1980-01-01
        put32(out, crc);
        put32(out, quint32(packed.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(utf8Name.size()));
        put16(out, 0); // extra
    };
    QByteArray local;
    put32(local, localSignature);
    header(local);
    local.append(utf8Name);

    put32(m_directory, centralSignature);
    put16(m_directory, 20); // made by: 2.0, MS-DOS attributes
    header(m_directory);
    put16(m_directory, 0); // comment
    put16(m_directory, 0); // disk
    put16(m_directory, 0); // internal attributes
    put32(m_directory, 0); // external attributes
    put32(m_directory, quint32(m_offset));
    m_directory.append(utf8Name);
    ++m_count;
    return put(local) && put(packed);
}

bool Writer::finish()
{
    const quint64 directoryOffset = m_offset;
    if (directoryOffset + quint64(m_directory.size()) >= 0xFFFFFFFFull)
        m_failed = true;
    QByteArray end;
    // 65535 entries or more: the count is told in a ZIP64 end record and its locator, ahead of the usual end.
    const bool many = m_count >= 0xFFFF;
    if (many) {
        const quint64 record = directoryOffset + quint64(m_directory.size());
        put32(end, end64Signature);
        put64(end, end64Size - 12); // the record's size after this field
        put16(end, 45); // made by: 4.5, MS-DOS attributes
        put16(end, 45); // version needed: 4.5
        put32(end, 0); // this disk
        put32(end, 0); // the directory's disk
        put64(end, m_count);
        put64(end, m_count);
        put64(end, quint64(m_directory.size()));
        put64(end, directoryOffset);
        put32(end, locator64Signature);
        put32(end, 0);
        put64(end, record);
        put32(end, 1); // disks
    }
    put32(end, endSignature);
    put16(end, 0);
    put16(end, 0);
    put16(end, many ? quint16(0xFFFF) : quint16(m_count));
    put16(end, many ? quint16(0xFFFF) : quint16(m_count));
    put32(end, quint32(m_directory.size()));
    put32(end, quint32(directoryOffset));
    put16(end, 0);
    return put(m_directory) && put(end);
}
}
