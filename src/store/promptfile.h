#pragma once

#include "model/prompt.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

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
    qsizetype fileSize = 0;
};

// Reads and decodes the whole file. readingTime stands in for missing creation times.
[[nodiscard]] ReadResult read(const QString &path, const Timestamp &readingTime);

// The prompt file, its copies, backups and exports are the person's own: readable by nobody else, and so are
// the folders made for them.
inline constexpr QFile::Permissions privateFile = QFile::ReadOwner | QFile::WriteOwner;
inline constexpr QFile::Permissions privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Makes the folder and any missing parent folder, each private. Folders that exist already are left as they are.
[[nodiscard]] bool makePrivatePath(const QString &folder);

// Writes bytes to the file through a temporary file beside it that replaces the old one only once it is
// complete, so a crash or a full disk never leaves a half-written file. Creates the folder when needed. The
// file is private (privateFile), also when it replaces one that was not.
// Gives the failure's text, nothing on success.
[[nodiscard]] std::optional<QString> writeAtomically(const QString &path, QByteArrayView bytes);

// How the prompt file's bytes reach the disk: writeAtomically, or a stand-in that fails on purpose in tests.
using WriteFunction = std::function<std::optional<QString>(const QString &path, QByteArrayView bytes)>;

// Keeps the file at path also under the name aside, leaving it in place. Gives the failure's text.
[[nodiscard]] std::optional<QString> keepAside(const QString &path, const QString &aside);

// A name beside the prompt file for a copy of one kind: "prompts.<kind>-<time stamp>.json" ("unreadable" for a
// file that could not be read, "before-import" for the library an import replaced). Never an existing file's.
[[nodiscard]] QString besidePath(const QString &path, const QString &kind, const Timestamp &now);

// Removes the oldest copies of a kind beside the prompt file, so that keep of them remain.
void pruneCopies(const QString &path, const QString &kind, int keep);
}

// Writes the prompt file, one save at a time, from snapshots of the list. Used from a single worker thread in
// the order the saves were started, so the newest list is always written last. Before the first write after a
// load that failed, the file that could not be read is moved aside instead of being overwritten.
class PromptFileWriter
{
public:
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
    };

    // How many copies of the library before an import are kept.
    static constexpr int importBackups = 5;

    explicit PromptFileWriter(promptfile::WriteFunction writeFile = {});

    // From the UI thread, before any save can run: the file at path failed to load and must not be overwritten.
    void keepAsideBeforeNextWrite(const QString &path);
    void setSizeHint(qsizetype bytes);
    // From the UI thread, when an import replaces a library: the next write first keeps that library beside
    // the file, and writes nothing until it has. An earlier one still waiting stays: it is what the file held.
    void backUpBeforeNextWrite(const QList<Prompt> &library, const Timestamp &at);

    // On the writer thread. path is absent when the system has no application-support folder. serial names the
    // state of the library the snapshot shows; the newest one written is writtenSerial().
    [[nodiscard]] Result write(const std::optional<QString> &path, const QList<Prompt> &snapshot, quint64 serial, const Timestamp &now);
    [[nodiscard]] quint64 writtenSerial() const;

private:
    promptfile::WriteFunction m_writeFile;
    mutable QMutex m_mutex;
    std::optional<QString> m_keepAside;
    std::optional<QString> m_keptAsideUnreported;
    struct Backup {
        QList<Prompt> library;
        Timestamp at;
    };
    std::optional<Backup> m_backup;
    qsizetype m_sizeHint = 0;
    quint64 m_writtenSerial = 0;
};
}
