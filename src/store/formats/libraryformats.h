#pragma once

#include "model/prompt.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace lumarquill
{
// The kinds of library file read and written besides the paste: Lumarquill's own JSON document, a JSON array of
// other programs' objects, CSV, Markdown files (one, a folder or a .zip of them) and espanso's match files.
enum class LibraryFormat { Lumarquill, JsonArray, Csv, Markdown, Espanso };

// The format's name in events: "lumarquill", "json", "csv", "markdown", "espanso".
QString libraryFormatName(LibraryFormat format);

// Why a library file could not be read or written; each has its text in both languages.
enum class LibraryFileProblem {
    None,
    CannotOpen,
    TooLarge,
    NotUtf8,
    UnknownFormat,
    NotJson,
    TooDeep,
    NotAList,
    RecordNotObject,
    RecordRefused,
    RecordEmpty,
    CsvUnclosedQuote,
    CsvStrayQuote,
    CsvNoColumns,
    CsvTooManyFields,
    FrontMatterUnclosed,
    YamlSyntax,
    YamlUnsupported,
    NoMatches,
    ArchiveDamaged,
    ArchiveUnsupported,
    ArchiveTooLarge,
    NoMarkdownFiles,
    WriteUnsupported,
    WriteFailed,
};

struct LibraryFileError {
    QString file; // the file (for a .zip, the archive)
    int line = 0; // 1-based; 0 = not known or not a text file's line
    int record = 0; // 1-based entry of a JSON array; 0 = n/a
    QString detail; // a technical addition for the log, English
    LibraryFileProblem problem = LibraryFileProblem::None;
    QString entry; // the file inside a .zip or a folder the line belongs to, when there is one
};

struct LibraryFileRead {
    bool ok = false;
    LibraryFormat format {};
    QList<Prompt> prompts;
    LibraryFileError error;
};

// Reads a file, a folder (of .md) or a .zip (of .md), telling the format from the content and the extension.
// Records without an id or times get a new id and `now`. Thread-safe, no QObject: may run on a worker.
LibraryFileRead readLibraryFile(const QString &path, const QDateTime &now);

struct LibraryFileWrite {
    bool ok = false;
    LibraryFormat format {};
    QString error; // English, for the log
    LibraryFileError problem; // the same for libraryFileErrorText
};

// Picks the format from the extension: .json -> Lumarquill's export document, .csv, .zip (Markdown files).
// Anything else is refused. Writes atomically: a failure never leaves a half-written file.
LibraryFileWrite writeLibraryFile(const QString &path, const QList<Prompt> &prompts);

// One message naming the file and the line or entry, and what is wrong.
QString libraryFileErrorText(const LibraryFileError &error, bool chinese);
}
