#pragma once

#include "store/formats/libraryformats.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The readers and writers of each format, over bytes in memory: no files, so the fuzz targets and tests reach
// them directly. readLibraryFile and writeLibraryFile pick among them.
namespace lumarquill::formats
{
// The largest file read: the same bound as for the copies of the library read beside the prompt file.
inline constexpr qint64 fileSizeLimit = qint64(512) << 20;
// The largest single Markdown file (one prompt) read from a folder or a .zip.
inline constexpr qint64 markdownSizeLimit = qint64(16) << 20;

// A record of a foreign format before it becomes a prompt: a new id, and `now` for a missing creation time.
struct Record {
    QString title;
    QString content;
    QStringList tags;
    bool favorite = false;
    std::optional<Timestamp> createdAt;
    std::optional<Timestamp> updatedAt;
    QString id; // kept when the source has one
};
[[nodiscard]] Prompt toPrompt(Record record, const Timestamp &now);

// Strict UTF-8 text, without a leading byte-order mark; nothing when the bytes are not UTF-8.
[[nodiscard]] std::optional<QString> utf8Text(QByteArrayView bytes);

LibraryFileRead failure(const QString &file, LibraryFileProblem problem, int line = 0, int record = 0, const QString &detail = {});

// Lumarquill's own document first (strictly, with the load's parallel reader), then an array of other objects.
// again gives the bytes anew, when the reader in pieces has used them up (without it, that reader gets a copy).
[[nodiscard]] LibraryFileRead readJson(
    QByteArray bytes, const QString &file, const Timestamp &now, const std::function<std::optional<QByteArray>()> &again = {});

[[nodiscard]] LibraryFileRead readCsv(QByteArrayView bytes, const QString &file, const Timestamp &now);
[[nodiscard]] QByteArray writeCsv(const QList<Prompt> &prompts);
// The CSV tags field: "a, b" when the tags read back from that, else a JSON array of the texts.
[[nodiscard]] QString csvTagText(const QStringList &tags);
[[nodiscard]] QStringList tagsFromText(const QString &text);

// One Markdown file; name (without folders) gives the title when the text has none.
[[nodiscard]] LibraryFileRead readMarkdown(QByteArrayView bytes, const QString &file, const QString &name, const Timestamp &now);
[[nodiscard]] QByteArray writeMarkdown(const Prompt &prompt);
// A distinct, safe file name per prompt (ending in .md), in order.
[[nodiscard]] QStringList markdownFileNames(const QList<Prompt> &prompts);
// Markdown files of a .zip, in the archive's order.
[[nodiscard]] LibraryFileRead readMarkdownArchive(QByteArrayView bytes, const QString &file, const Timestamp &now);
[[nodiscard]] bool writeMarkdownArchive(const QList<Prompt> &prompts, const std::function<bool(QByteArrayView)> &sink);

[[nodiscard]] LibraryFileRead readEspanso(QByteArrayView bytes, const QString &file, const Timestamp &now);
// "{{name}}" becomes "{name}" where name is a plain variable name; anything else stays as written.
[[nodiscard]] QString espansoVariables(const QString &replace);
}
