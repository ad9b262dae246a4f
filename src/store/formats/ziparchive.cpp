/*
 * Reads and writes zip archives held in memory, using zlib for packing and checksums. Reading
 * starts at the end record, which leads to the central directory, whose records lead to the data
 * of the wanted entries; the first error ends the read. Writing runs the other way: entries go
 * straight to the sink while their directory records gather in memory, and finish() sends those
 * after the last entry. The running offset ties the two together, as it gives the position stored
 * in the directory. A write failure sticks, so later calls return false too.
 */
#include "store/formats/ziparchive.h"

#include <zlib.h>

#include <QStringDecoder>
#include <QtEndian>

namespace lumarquill::zip
{
namespace
{
// Signatures are compared as little-endian numbers: 0x04034b50 is stored as the bytes 50 4b 03 04,
// "PK" and then 3 and 4.
constexpr quint32 localSignature = 0x04034b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 endSignature = 0x06054b50;
// The end record's size without its comment, so also the size of the smallest archive, an empty
// one.
constexpr qsizetype endSize = 22;
constexpr quint16 utf8Flag = 0x0800;

// Does no bounds check: the caller must know that two bytes are there. The address need not be
// aligned, which matters because zip fields follow names of any length.
quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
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

// Starts from a fresh result, so entries unpacked before the failure are dropped and a failed read
// hands back none.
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
    // Negative window bits tell zlib that the data is raw deflate, without zlib's own header and
    // trailer, which is how zip stores it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    // Allocates the declared size at once, so the caller must have checked it against the limits
    // first.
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
    // The length test catches a stream that ends early: one that declares 100 bytes but ends after
    // 80 gives Z_STREAM_END with total_out 80.
    const bool complete = status == Z_STREAM_END && stream.total_out == uLong(expected);
    inflateEnd(&stream);
    return complete;
}
}

// The end signature counts too, because an archive without entries begins directly with its end
// record.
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
    // Searches backwards from the last place the record fits. A match counts only if its comment
    // length reaches exactly to the end of the data: with 100 bytes and a 5-byte comment the
    // search starts at 78 and stops at 73, as 73 + 22 + 5 = 100. Signature bytes that merely occur
    // inside a comment normally fail this test.
    for (qsizetype at = size - endSize; at >= 0 && at >= size - endSize - 65535; --at) {
        if (u32(data + at) == endSignature && at + endSize + u16(data + at + 20) == size) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return failed(Failure::Damaged, QStringLiteral("no end of the central directory"));
    const quint16 disk = u16(data + end + 4);
    const quint16 count = u16(data + end + 10);
    const quint32 directorySize = u32(data + end + 12);
    const quint32 directoryOffset = u32(data + end + 16);
    if (disk != 0 || u16(data + end + 8) != count)
        return failed(Failure::Unsupported, QStringLiteral("an archive split over several files"));
    // These all-ones values mark fields whose real value sits in a ZIP64 record, so they must not
    // be used as counts or offsets.
    if (count == 0xFFFF || directoryOffset == 0xFFFFFFFF || directorySize == 0xFFFFFFFF)
        return failed(Failure::Unsupported, QStringLiteral("a ZIP64 archive"));
    // Widened to 64 bits, as the sum of two 32-bit values could wrap and pass the test.
    if (qint64(directoryOffset) + directorySize > end)
        return failed(Failure::Damaged, QStringLiteral("the central directory lies outside the archive"));

    ReadResult result;
    qint64 total = 0;
    qsizetype at = qsizetype(directoryOffset);
    const qsizetype directoryEnd = at + qsizetype(directorySize);
    for (quint32 i = 0; i < count; ++i) {
        // The fixed part of a directory record is 46 bytes; it has to fit before its fields are
        // read. The name, extra field and comment are checked once their lengths are known.
        if (at + 46 > directoryEnd || u32(data + at) != centralSignature)
            return failed(Failure::Damaged, QStringLiteral("the central directory is broken"));
        const quint16 flags = u16(data + at + 8);
        const quint16 method = u16(data + at + 10);
        const quint32 crc = u32(data + at + 16);
        const quint32 packedSize = u32(data + at + 20);
        const quint32 unpackedSize = u32(data + at + 24);
        const quint16 nameLength = u16(data + at + 28);
        const quint16 extraLength = u16(data + at + 30);
        const quint16 commentLength = u16(data + at + 32);
        const quint32 localOffset = u32(data + at + 42);
        if (at + 46 + nameLength + extraLength + commentLength > directoryEnd)
            return failed(Failure::Damaged, QStringLiteral("the central directory is broken"));
        const QByteArrayView rawName(data + at + 46, nameLength);
        // Moves on to the next record before anything can skip this one; the fields needed below
        // are already copied out.
        at += 46 + nameLength + extraLength + commentLength;
        // Names are UTF-8 when flagged, and in practice nearly always; other bytes become replacement characters.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString name = decoder.decode(rawName);
        // Folders and unwanted entries are passed over before the checks below, so an encrypted or
        // oversized entry nobody asked for does not fail the read.
        if (name.endsWith(u'/') || !wanted(name))
            continue;
        if (flags & 0x0001)
            return failed(Failure::Unsupported, QStringLiteral("an encrypted entry"), name);
        if (method != 0 && method != 8)
            return failed(Failure::Unsupported, QStringLiteral("compression method %1").arg(method), name);
        if (packedSize == 0xFFFFFFFF || unpackedSize == 0xFFFFFFFF || localOffset == 0xFFFFFFFF)
            return failed(Failure::Unsupported, QStringLiteral("a ZIP64 entry"), name);
        if (qint64(unpackedSize) > limits.entryBytes)
            return failed(Failure::TooLarge, QStringLiteral("the entry unpacks to %1 bytes").arg(unpackedSize), name);
        // Adds up declared sizes, which can stand for the real ones because an entry that unpacks
        // to any other size is refused below.
        total += unpackedSize;
        if (total > limits.totalBytes)
            return failed(Failure::TooLarge, QStringLiteral("the entries unpack to more than %1 bytes").arg(limits.totalBytes), name);
        const qsizetype local = qsizetype(localOffset);
        if (local + 30 > size || u32(data + local) != localSignature)
            return failed(Failure::Damaged, QStringLiteral("an entry's header is missing"), name);
        // The local header has its own name and extra lengths, and the extra field may differ from
        // the directory's, so the data's start is worked out from these: a header at 0 with a
        // 5-byte name and no extra field puts it at 35.
        const qsizetype start = local + 30 + u16(data + local + 26) + u16(data + local + 28);
        if (start + qsizetype(packedSize) > size)
            return failed(Failure::Damaged, QStringLiteral("an entry reaches past the archive's end"), name);
        const QByteArrayView packed(data + start, packedSize);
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

// After a failure the sink is not called again, so nothing follows a refused part.
bool Writer::put(QByteArrayView bytes)
{
    if (m_failed || !m_sink(bytes))
        m_failed = true;
    m_offset += quint64(bytes.size());
    return !m_failed;
}

// Packs the data in memory first, since the header written ahead of it needs the checksum and
// packed size.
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
        // With deflateBound's worst-case size as room, a single deflate call can finish the
        // stream.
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
    // Stores the data as it is when packing gains nothing. Empty data always ends up here.
    if (packed.size() >= data.size()) {
        packed = data.toByteArray();
        method = 0;
    }
    // The archive stays within the 32-bit sizes and offsets of a zip without ZIP64.
    if (m_offset + quint64(packed.size()) + quint64(utf8Name.size()) + 30 >= 0xFFFFFFFFull || m_count == 0xFFFE)
        return m_failed = true, false;

    // The 26 bytes both headers share, in the same order. It captures by reference, so it must run
    // after packed and method are settled.
    const auto header = [&](QByteArray &out) {
        put16(out, 20); // version needed: 2.0
        put16(out, utf8Flag);
        put16(out, method);
        put16(out, 0); // time
        // The day is in the low five bits and the month starts at bit 5, with years counted from
        // 1980: 1 + 32 = 0x21.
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
    // Has to be taken before put() moves the offset, as it must point at this entry's local
    // header.
    put32(m_directory, quint32(m_offset));
    m_directory.append(utf8Name);
    ++m_count;
    return put(local) && put(packed);
}

bool Writer::finish()
{
    // Nothing of the directory is written yet, so the current offset is where it will start.
    const quint64 directoryOffset = m_offset;
    if (directoryOffset + quint64(m_directory.size()) >= 0xFFFFFFFFull)
        m_failed = true;
    QByteArray end;
    put32(end, endSignature);
    put16(end, 0);
    put16(end, 0);
    // Entries on this disk, then entries in total; read() refuses an archive where they differ.
    // add() stops at 0xFFFE entries, so the count fits and never becomes the ZIP64 mark 0xFFFF.
    put16(end, quint16(m_count));
    put16(end, quint16(m_count));
    put32(end, quint32(m_directory.size()));
    put32(end, quint32(directoryOffset));
    put16(end, 0);
    return put(m_directory) && put(end);
}
}
