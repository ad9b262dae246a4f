#pragma once

#include "model/prompt.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace lumarquill
{
// The kinds of library file read and written.
enum class LibraryFormat { Lumarquill, JsonArray, Csv, Markdown, Espanso };
// The kind's analytics value: "lumarquill", "json", "csv", "markdown", "espanso".
QString libraryFormatName(LibraryFormat);

// Where a file could not be read: the file, the line (1-based; 0 when not known) or the record (1-based).
struct LibraryFileError {
    QString file;
    int line = 0;
    int record = 0;
    QString detail;
};
struct LibraryFileRead {
    bool ok = false;
    LibraryFormat format{};
    QList<Prompt> prompts;
    LibraryFileError error;
};
// Reads a library file (or folder) of any kind it recognises; now stands in for times the source lacks.
// Thread-safe: run on a worker.
LibraryFileRead readLibraryFile(const QString &path, const QDateTime &now);

struct LibraryFileWrite {
    bool ok = false;
    LibraryFormat format{};
    QString error;
};
// Writes the prompts in the kind the file's extension names (.json, .csv, .zip).
LibraryFileWrite writeLibraryFile(const QString &path, const QList<Prompt> &prompts);
// One clear sentence naming the file and the line or record.
QString libraryFileErrorText(const LibraryFileError &, bool chinese);
}
