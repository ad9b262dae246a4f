#pragma once

#include "model/prompt.h"
#include "store/filefingerprint.h"
#include "store/keptcopies.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace lumarquill
{
// Reading and writing the prompt file. Everything here runs on worker threads and touches no store state.
namespace promptfile
{
struct ReadResult {
    enum class Status {
        Missing, // no file: an empty library
        Loaded,  // every element read
        Failed,  // the file or an element could not be read; prompts holds the records read before that
    };
    Status status = Status::Missing;
    QList<Prompt> prompts;
    QString error;
    QString trace;
    FileFingerprint fingerprint; // of the bytes read (no file: exists false)
    bool tooLarge = false; // Failed: larger than the limit it was read with, and not read
};

// Reads and decodes the whole file. readingTime stands in for missing creation times.
[[nodiscard]] ReadResult read(const QString &path, const Timestamp &readingTime);

// The largest copy of the library read from the folder beside the prompt file (a sync client's conflict copy, a
// kept copy): far above the largest library the program is built for (100,000 prompts are about 210 MB), so that
// only a file that cannot be a library is refused, before it takes the memory.
inline constexpr qint64 copySizeLimit = qint64(512) << 20;
// Reads a copy as read does, but refuses one larger than copySizeLimit before reading it (tooLarge), and stops
// reading one that grows past it meanwhile. The prompt file itself is the person's library and is read whole.
[[nodiscard]] ReadResult readCopy(const QString &path, const Timestamp &readingTime);
// How copies are read: readCopy, or in tests a stand-in that fails on purpose.
using ReadFunction = std::function<ReadResult(const QString &path, const Timestamp &readingTime)>;

// Whether the file is still the version known, and when it is not, the version there now, read and decoded.
struct Check {
    bool changed = false;
    ReadResult read;           // when changed
    FileFingerprint confirmed; // when unchanged but its content had to be compared: the fingerprint to keep now
};
// Compares the file's status with known first; reads it (once) only when the status differs or cannot tell.
[[nodiscard]] Check check(const QString &path, const FileFingerprint &known, const Timestamp &readingTime);

// The prompt file, its copies, backups and exports are the person's own: readable by nobody else, and so are
// the folders made for them.
inline constexpr QFile::Permissions privateFile = QFile::ReadOwner | QFile::WriteOwner;
inline constexpr QFile::Permissions privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Makes the folder and any missing parent folder, each private. Folders that exist already are left as they are.
[[nodiscard]] bool makePrivatePath(const QString &folder);

// Asked when a write is complete, just before it replaces the file: false keeps the file as it is.
using StillCurrent = std::function<bool()>;
// The failure of a write that StillCurrent stopped.
inline constexpr QStringView changedMeanwhile = u"the file was changed by another program while it was being written";

// The content of a file to write: bytes given whole, or made part after part as they are written, so that a
// large file is never held whole in memory.
class FileContent
{
public:
    // Takes one part; false stops the making.
    using Sink = std::function<bool(QByteArrayView part)>;
    // Hands every part to the sink, in order; false when the sink stopped it.
    using Maker = std::function<bool(const Sink &sink)>;

    // Whole bytes are content as they are.
    FileContent(QByteArrayView bytes)
        : m_maker([bytes](const Sink &sink) { return sink(bytes); })
    {
    }
    FileContent(const QByteArray &bytes)
        : FileContent(QByteArrayView(bytes))
    {
    }
    explicit FileContent(Maker maker)
        : m_maker(std::move(maker))
    {
    }

    bool writeTo(const Sink &sink) const { return m_maker(sink); }

private:
    Maker m_maker;
};

// Writes the content to the file through a temporary file beside it that replaces the old one only once it is
// complete, so a crash or a full disk never leaves a half-written file. Creates the folder when needed. The
// file is private (privateFile), also when it replaces one that was not, where the file system keeps Unix modes.
// Gives the failure's text, nothing on success.
[[nodiscard]] std::optional<QString> writeAtomically(const QString &path, const FileContent &content, const StillCurrent &stillCurrent = {});

// How writeAtomically makes the temporary file private: QFileDevice::setPermissions, or in tests a stand-in for a
// file system without Unix modes.
using SetPermissions = std::function<bool(QFileDevice &file, QFileDevice::Permissions permissions)>;
[[nodiscard]] std::optional<QString> writeAtomicallyWith(const QString &path, const FileContent &content, const StillCurrent &stillCurrent,
                                                         const SetPermissions &setPermissions);

// Whether the file at path can be read or written by others than its owner.
[[nodiscard]] bool openToOthers(const QString &path);

// How the prompt file's bytes reach the disk: writeAtomically, or a stand-in that fails on purpose in tests.
using WriteFunction
    = std::function<std::optional<QString>(const QString &path, const FileContent &content, const StillCurrent &stillCurrent)>;

}

// Writes the prompt file, one save at a time, from snapshots of the list. Used from a single worker thread in
// the order the saves were started, so the newest list is always written last. Before the first write after a
// load that failed, the file that could not be read is moved aside instead of being overwritten.
//
// It also keeps the fingerprint of the file as last read or written. Before each write the file on disk is
// compared with it: a file that another program changed is not overwritten but handed back, as a new version
// (a generation), for the store to take in; snapshots made before the store took that version in are not
// written.
class PromptFileWriter
{
public:
    // A version of the file that another program wrote.
    struct External {
        promptfile::ReadResult read; // Loaded, or Failed with the records read before the failure
        quint64 generation = 0;
    };

    struct Result {
        bool written = false;
        std::optional<QString> error;
        // Where the unreadable file is kept, reported once: by the first write that really saved the prompts
        // after it was put aside.
        std::optional<QString> keptAsideAs;
        // Put aside by this write, which then failed: the prompts are not saved yet.
        std::optional<QString> keptAsideUnsaved;
        std::optional<QString> keepAsideError; // why it could not be kept aside (nothing was written then)
        std::optional<QString> backedUpAs;     // where the library an import replaced is kept
    std::optional<QString> keptBeforeRestoreAs; // where the library a restore replaced is kept
        std::optional<QString> keptLibraryBeforeMergeAs; // where the library a merge of kept records replaced is kept
        std::optional<QString> keptBeforeMergeAs; // where the file as it was before a merge is kept
        // Nothing was written: the file changed on disk (external holds it, unless the snapshot was already
        // older than a version handed back before).
        bool superseded = false;
        std::optional<External> external;
        bool rewroteRemovedFile = false; // another program had removed the file; this write put it back
        // Written, but others may read it: its file system has no Unix modes to make it private with.
        bool openToOthers = false;
    };

    // How many copies of the library before an import are kept, and of the file before a merge.
    static constexpr int importBackups = 5;
    static constexpr int restoreBackups = 5;
    static constexpr int mergeBackups = 5;
    // And of the conflict copies of sync clients, once merged.
    static constexpr int conflictCopies = 5;

    // utcClock names the copies kept beside the file (Timestamp::nowUtc when empty).
    explicit PromptFileWriter(promptfile::WriteFunction writeFile = {}, std::function<Timestamp()> utcClock = {});

    // From the UI thread, before any save can run: the file at path failed to load and must not be overwritten.
    void keepAsideBeforeNextWrite(const QString &path);
    // From the UI thread, when an import (kind "before-import"), a restore ("before-restore") or a merge of
    // records kept elsewhere ("before-merge") replaces a library: the next write first keeps that library beside
    // the file, and writes nothing until it has. An earlier one of the same kind still waiting stays: it is what
    // the file held.
    void backUpBeforeNextWrite(const QList<Prompt> &library, const Timestamp &at, const QString &kind = QStringLiteral("before-import"));
    // From the UI thread, when the store merged a changed file with its own changes: the next write first keeps
    // that file beside it, and writes nothing until it has.
    void keepBeforeMergeOnNextWrite();
    // From the UI thread after the load, before any save can run: the file as read.
    void setKnownFile(const FileFingerprint &fingerprint);

    // On the writer thread. path is absent when the system has no application-support folder. serial names the
    // state of the library the snapshot shows; the newest one written is writtenSerial(). basedOn is the
    // generation of the file the snapshot has taken in (0: the one loaded).
    [[nodiscard]] Result write(const std::optional<QString> &path, const QList<Prompt> &snapshot, quint64 serial, quint64 basedOn,
                               const Timestamp &now);
    [[nodiscard]] quint64 writtenSerial() const;

    // On the writer thread: whether the file is still the one last read or written. A changed file comes back
    // as a new generation; a removed one comes back as Missing with the generation unchanged (the library in
    // memory is then simply written again).
    [[nodiscard]] std::optional<External> check(const QString &path, const Timestamp &now);
    // On the writer thread (or once the writer thread is idle): the file as it is now, whatever is known of it.
    [[nodiscard]] External readCurrent(const QString &path, const Timestamp &now);

private:
    // Compares the file with the known one; takes a changed one in as the newest generation.
    std::optional<External> detectChange(const QString &path, const Timestamp &now);
    // Before a write: whether another program's file supersedes it (then result carries that file), or marks a
    // removed file as one to write back.
    bool takeInChange(const QString &path, const Timestamp &now, Result &result);

    promptfile::WriteFunction m_writeFile;
    std::function<Timestamp()> m_utcClock;
    mutable QMutex m_mutex;
    std::optional<QString> m_keepAside;
    std::optional<QString> m_keptAsideUnreported;
    struct Backup {
        QList<Prompt> library;
        Timestamp at;
        QString kind;
    };
    std::vector<Backup> m_backups; // in the order they were asked for
    bool m_keepBeforeMerge = false;
    quint64 m_writtenSerial = 0;
    FileFingerprint m_known;
    quint64 m_generation = 0;
};
}
