#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

class QFile;

namespace lumarquill
{
// What is known of one version of a file: enough to tell, mostly from its status alone, whether the file on disk
// is still that version. Taken from bytes already in memory; never reads the file itself.
struct FileFingerprint {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time, nanoseconds since 1970 (0: unknown)
    quint64 device = 0;    // with fileId, which file the name led to; 0 where the system does not tell
    quint64 fileId = 0;
    quint64 hash = 0;       // of the whole content
    qint64 verifiedNs = 0;  // the moment (system clock) at which the content was known to be the file's

    // The status part only: existence, size, modification time and file identity.
    [[nodiscard]] bool sameStatus(const FileFingerprint &other) const
    {
        return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs && device == other.device
            && fileId == other.fileId;
    }
    // Whether a rewrite of the same size could have kept the modification time: the content was last verified
    // within the file system's time-stamp resolution of that time (a coarse one when the times are whole
    // seconds). Then only the content tells.
    [[nodiscard]] bool statusAmbiguous() const;
};

namespace fingerprint
{
// The status of the file at path now (exists false when there is none), without its hash.
[[nodiscard]] FileFingerprint status(const QString &path);
// The status of a file that is open, so that it describes the very file the bytes were read from.
[[nodiscard]] FileFingerprint status(QFile &open);
[[nodiscard]] quint64 hash(QByteArrayView bytes);

// The same hash over bytes that come in parts, wherever the parts begin and end.
class Hasher
{
public:
    void add(QByteArrayView bytes);
    [[nodiscard]] quint64 result() const;

private:
    QByteArray m_partial; // the start of a block not yet whole
    quint64 m_hash = 0x9e3779b97f4a7c15ULL;
};

// The system clock in nanoseconds since 1970, the clock file times are kept in.
[[nodiscard]] qint64 nowNs();
}
}
