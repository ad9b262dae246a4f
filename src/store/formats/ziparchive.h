#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace lumarquill::zip
{
// A small reader and writer of .zip archives held in memory: stored and deflated entries, no encryption, no
// ZIP64. Nothing is ever unpacked to disk; an entry's name is only a name.
struct Entry {
    QString name; // as stored, "/" between folders
    QByteArray data;
};

struct Limits {
    qint64 entryBytes = 0; // the largest unpacked entry
    qint64 totalBytes = 0; // all wanted entries unpacked together
};

enum class Failure { None, Damaged, Unsupported, TooLarge };

struct ReadResult {
    Failure failure = Failure::None;
    QString detail; // English, for the log
    QString entry; // the entry it is about, when there is one
    QList<Entry> entries;
};

// Whether the bytes start like a .zip archive.
[[nodiscard]] bool looksLikeArchive(QByteArrayView bytes);

// Unpacks the entries whose name wanted accepts, in the archive's order. Sizes are checked against the limits
// before and while unpacking, so an archive that unpacks to far more than it holds stops early.
[[nodiscard]] ReadResult read(QByteArrayView archive, const std::function<bool(const QString &name)> &wanted, const Limits &limits);

// Writes an archive entry by entry to the sink (deflated, names in UTF-8); false once the sink refused a part.
class Writer
{
public:
    using Sink = std::function<bool(QByteArrayView part)>;
    explicit Writer(Sink sink);

    bool add(const QString &name, QByteArrayView data);
    // The central directory; the archive is complete after it.
    bool finish();

private:
    bool put(QByteArrayView bytes);

    Sink m_sink;
    QByteArray m_directory;
    quint64 m_offset = 0;
    quint32 m_count = 0;
    bool m_failed = false;
};
}
