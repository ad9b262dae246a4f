#include "store/filefingerprint.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace lumarquill
{
namespace
{
constexpr qint64 nsPerSecond = 1'000'000'000;

#ifdef Q_OS_UNIX
FileFingerprint fromStat(const struct stat &info)
{
    FileFingerprint result;
    result.exists = true;
    // Something that is not a regular file (a folder or a pipe in its place) is not "no file" either: its size
    // is -1, which no version of the file has.
    result.size = S_ISREG(info.st_mode) ? qint64(info.st_size) : -1;
#ifdef Q_OS_DARWIN
    result.modifiedNs = qint64(info.st_mtimespec.tv_sec) * nsPerSecond + info.st_mtimespec.tv_nsec;
#else
    result.modifiedNs = qint64(info.st_mtim.tv_sec) * nsPerSecond + info.st_mtim.tv_nsec;
#endif
    result.device = quint64(info.st_dev);
    result.fileId = quint64(info.st_ino);
    return result;
}
#else
FileFingerprint fromInfo(const QFileInfo &info)
{
    FileFingerprint result;
    if (!info.exists())
        return result;
    result.exists = true;
    result.size = info.isFile() ? info.size() : -1;
    result.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1'000'000;
    return result;
}
#endif
}

bool FileFingerprint::statusAmbiguous() const
{
    if (!exists)
        return false;
    // Coarse file systems keep whole (or even) seconds; the others a few milliseconds at worst.
    const qint64 resolution = modifiedNs % nsPerSecond == 0 ? 2 * nsPerSecond : nsPerSecond / 10;
    return modifiedNs == 0 || verifiedNs < modifiedNs + resolution;
}

namespace fingerprint
{
FileFingerprint status(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return fromStat(info);
#else
    return fromInfo(QFileInfo(path));
#endif
}

FileFingerprint status(QFile &open)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (open.handle() >= 0 && ::fstat(open.handle(), &info) == 0)
        return fromStat(info);
#endif
    return status(open.fileName());
}

namespace
{
// The bytes are hashed a block at a time, each block's hash the seed of the next, so that bytes arriving in
// parts hash as the same bytes whole.
constexpr qsizetype hashBlock = qsizetype(1) << 20;
}

quint64 hash(QByteArrayView bytes)
{
    Hasher hasher;
    hasher.add(bytes);
    return hasher.result();
}

void Hasher::add(QByteArrayView bytes)
{
    // Qt's own byte hash (AES-based where the processor has it): several gigabytes a second, so a library of
    // hundreds of megabytes costs a fraction of its write. It only tells versions apart within one run.
    if (!m_partial.isEmpty()) {
        const qsizetype taken = std::min(bytes.size(), hashBlock - m_partial.size());
        m_partial.append(bytes.first(taken));
        bytes = bytes.sliced(taken);
        if (m_partial.size() < hashBlock)
            return;
        m_hash = quint64(qHash(QByteArrayView(m_partial), size_t(m_hash)));
        m_partial.clear();
    }
    for (; bytes.size() >= hashBlock; bytes = bytes.sliced(hashBlock))
        m_hash = quint64(qHash(bytes.first(hashBlock), size_t(m_hash)));
    m_partial.append(bytes);
}

quint64 Hasher::result() const
{
    return m_partial.isEmpty() ? m_hash : quint64(qHash(QByteArrayView(m_partial), size_t(m_hash)));
}

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}
}
