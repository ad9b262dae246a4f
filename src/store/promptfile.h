#pragma once

#include "model/prompt.h"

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

// Writes bytes to the file through a temporary file beside it that replaces the old one only once it is
// complete, so a crash or a full disk never leaves a half-written file. Creates the folder when needed.
// Gives the failure's text, nothing on success.
[[nodiscard]] std::optional<QString> writeAtomically(const QString &path, QByteArrayView bytes);

// How the prompt file's bytes reach the disk: writeAtomically, or a stand-in that fails on purpose in tests.
using WriteFunction = std::function<std::optional<QString>(const QString &path, QByteArrayView bytes)>;

// Keeps the file at path also under the name aside, leaving it in place. Gives the failure's text.
[[nodiscard]] std::optional<QString> keepAside(const QString &path, const QString &aside);

// The name a file that could not be read is kept under, next to it: "prompts.unreadable-<time stamp>.json".
[[nodiscard]] QString keptAsidePath(const QString &path, const Timestamp &now);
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
    };

    explicit PromptFileWriter(promptfile::WriteFunction writeFile = {});

    // From the UI thread, before any save can run: the file at path failed to load and must not be overwritten.
    void keepAsideBeforeNextWrite(const QString &path);
    void setSizeHint(qsizetype bytes);

    // On the writer thread. path is absent when the system has no application-support folder. serial names the
    // state of the library the snapshot shows; the newest one written is writtenSerial().
    [[nodiscard]] Result write(const std::optional<QString> &path, const QList<Prompt> &snapshot, quint64 serial, const Timestamp &now);
    [[nodiscard]] quint64 writtenSerial() const;

private:
    promptfile::WriteFunction m_writeFile;
    mutable QMutex m_mutex;
    std::optional<QString> m_keepAside;
    std::optional<QString> m_keptAsideUnreported;
    qsizetype m_sizeHint = 0;
    quint64 m_writtenSerial = 0;
};
}
