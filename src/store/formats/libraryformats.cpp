/*
 * Reads a path into a list of prompts, writes such a list to a file, and words what went wrong.
 * Reading loads a whole file within a size limit, picks the format by signature, suffix or text,
 * and hands the bytes to that format's reader; a folder is read as its Markdown files. Writing
 * goes by the suffix alone and gives promptfile::writeAtomically a function that produces the
 * content. Failures come back inside the results, and libraryFileErrorText turns a
 * LibraryFileError into one Chinese or English sentence.
 */
#include "store/formats/libraryformats.h"

#include "l10n/texts.h"
#include "store/formats/formatreaders.h"
#include "store/formats/ziparchive.h"
#include "store/promptdocument.h"
#include "store/promptfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace lumarquill
{
// These names are fixed and do not follow the interface language. The program's own document and a
// foreign JSON array get different names, though both are JSON.
QString libraryFormatName(LibraryFormat format)
{
    switch (format) {
    case LibraryFormat::Lumarquill:
        return QStringLiteral("lumarquill");
    case LibraryFormat::JsonArray:
        return QStringLiteral("json");
    case LibraryFormat::Csv:
        return QStringLiteral("csv");
    case LibraryFormat::Markdown:
        return QStringLiteral("markdown");
    case LibraryFormat::Espanso:
        return QStringLiteral("espanso");
    }
    // Reached only by a value outside the enumerators; the name is then a null string.
    return {};
}

namespace
{
using formats::failure;

// The file's bytes with the JSON reader's padding behind them; nothing (and the problem) when it cannot be read
// or is larger than limit.
std::optional<QByteArray> readBytes(const QString &path, qint64 limit, LibraryFileProblem &problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = LibraryFileProblem::CannotOpen;
        return std::nullopt;
    }
    // The size is a first check that refuses a large file before reading any of it. The loop below
    // counts for itself, since the size may no longer be true by then.
    const qint64 size = file.size();
    if (size > limit) {
        problem = LibraryFileProblem::TooLarge;
        return std::nullopt;
    }
    QByteArray bytes;
    // Reserving the padding along with the size lets a file of the expected length be read without
    // moving the buffer.
    bytes.reserve(qsizetype(size) + JsonText::padding);
    // Read up to one byte past the limit, so a file that grows meanwhile (or a device) is still refused.
    char buffer[1 << 16];
    while (true) {
        const qint64 got = file.read(buffer, sizeof buffer);
        // A read that fails midway drops the bytes gathered so far, so a truncated text never
        // passes for the whole file.
        if (got < 0) {
            problem = LibraryFileProblem::CannotOpen;
            return std::nullopt;
        }
        if (got == 0)
            break;
        // Checked before the append, so bytes never holds more than limit. A file of exactly limit
        // bytes is still accepted.
        if (bytes.size() + got > limit) {
            problem = LibraryFileProblem::TooLarge;
            return std::nullopt;
        }
        bytes.append(buffer, qsizetype(got));
    }
    // Appending more than was reserved can use up the spare room, for instance when the file grew.
    // The padding is capacity only and does not count in size().
    if (bytes.capacity() - bytes.size() < JsonText::padding)
        bytes.reserve(bytes.size() + JsonText::padding);
    return bytes;
}

bool isMarkdownName(const QString &name)
{
    // Looks only at the ending, so a full path works as well as a bare name.
    return name.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive) || name.endsWith(QStringLiteral(".markdown"), Qt::CaseInsensitive);
}

// Every Markdown file of the folder and its subfolders (links not followed), sorted by their path in it.
LibraryFileRead readFolder(const QString &path, const Timestamp &now)
{
    QStringList files;
    QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString found = it.next();
        const QFileInfo info = it.fileInfo();
        // The iterator lists a link to a file as a file, so links are dropped here. Names with a
        // leading dot, such as "._note.md", are dropped too.
        if (isMarkdownName(found) && !info.isSymLink() && !info.fileName().startsWith(u'.'))
            files.append(found);
    }
    if (files.isEmpty())
        return failure(path, LibraryFileProblem::NoMarkdownFiles);
    // The iterator promises no order; sorting makes the prompts come out the same way each time.
    // The comparison is by character code, so "B.md" comes before "a.md".
    std::sort(files.begin(), files.end());
    const QDir folder(path);
    LibraryFileRead read;
    read.format = LibraryFormat::Markdown;
    qint64 total = 0;
    for (const QString &file : std::as_const(files)) {
        const QString relative = folder.relativeFilePath(file);
        LibraryFileProblem problem = LibraryFileProblem::None;
        const std::optional<QByteArray> bytes = readBytes(file, formats::markdownSizeLimit, problem);
        // The sum is only touched when the file was read, and it bounds the folder as a whole: 32
        // files of 16 MiB make exactly 512 MiB and pass, one byte more is refused.
        if (!bytes || (total += bytes->size()) > formats::fileSizeLimit) {
            LibraryFileRead failed = failure(path, bytes ? LibraryFileProblem::TooLarge : problem);
            // The error's file stays the folder the user chose; entry tells which file in it
            // failed.
            failed.error.entry = relative;
            return failed;
        }
        LibraryFileRead one = formats::readMarkdown(*bytes, path, relative, now);
        // One bad file fails the whole folder, and the prompts read before it are dropped with
        // read.
        if (!one.ok) {
            one.error.entry = relative;
            return one;
        }
        read.prompts.append(one.prompts);
    }
    read.ok = true;
    return read;
}

// What the bytes are to be read as. This is apart from LibraryFormat because an archive is a
// container and a file may be unknown.
enum class Kind { Json, Csv, Markdown, Archive, Espanso, Unknown };

Kind kindOf(const QString &path, QByteArrayView bytes)
{
    // The signature goes before the suffix, so an archive is recognised under any name, even one
    // ending in .json.
    if (zip::looksLikeArchive(bytes))
        return Kind::Archive;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"json")
        return Kind::Json;
    if (suffix == u"csv")
        return Kind::Csv;
    if (suffix == u"md" || suffix == u"markdown")
        return Kind::Markdown;
    if (suffix == u"yml" || suffix == u"yaml")
        return Kind::Espanso;
    // A .zip name without the signature still goes to the archive reader instead of having its
    // text guessed at.
    if (suffix == u"zip")
        return Kind::Archive;
    // Any other name: the text tells.
    QByteArrayView text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    // Leading blank lines and spaces would hide the opening characters tested below.
    text = text.trimmed();
    if (text.startsWith('[') || text.startsWith('{'))
        return Kind::Json;
    // Tested before "matches:", so a text opening with "---" counts as Markdown even if such a
    // line follows; a YAML file that starts this way needs its suffix.
    if (text.startsWith("---"))
        return Kind::Markdown;
    // Only a key at the start of a line counts; an indented "matches:" belongs to something else.
    if (text.startsWith("matches:") || text.contains("\nmatches:"))
        return Kind::Espanso;
    // Without a line break the whole text is the first line. For "title,content\nA,B" the break is
    // at 13, so the first 13 characters are tested for a comma.
    const QByteArrayView firstLine = text.first(std::min(text.size(), text.indexOf('\n') < 0 ? text.size() : text.indexOf('\n')));
    if (firstLine.contains(','))
        return Kind::Csv;
    if (text.startsWith('#'))
        return Kind::Markdown;
    return Kind::Unknown;
}
}

LibraryFileRead readLibraryFile(const QString &path, const QDateTime &nowTime)
{
    const Timestamp now = Timestamp::fromDateTime(nowTime);
    const QFileInfo info(path);
    // Covers the folder and every reader below, so running out of memory becomes an ordinary
    // failure and does not leave this function as an exception.
    try {
        if (info.isDir())
            return readFolder(path, now);
        if (!info.exists())
            return failure(path, LibraryFileProblem::CannotOpen);
        // A pipe would hold the read for good, a device give no end.
        if (!info.isFile())
            return failure(path, LibraryFileProblem::CannotOpen, 0, 0, QStringLiteral("not a regular file"));
        LibraryFileProblem problem = LibraryFileProblem::None;
        std::optional<QByteArray> bytes = readBytes(path, formats::fileSizeLimit, problem);
        if (!bytes)
            return failure(path, problem);
        switch (kindOf(path, *bytes)) {
        case Kind::Json:
            // Moved, so the reader holds the only reference and can change the buffer without
            // copying it. The function passed along reads the file anew if that buffer gets used
            // up; its own problem is ignored because readJson reports the failure in its own
            // words.
            return formats::readJson(std::move(*bytes), path, now, [&path] {
                LibraryFileProblem ignored = LibraryFileProblem::None;
                return readBytes(path, formats::fileSizeLimit, ignored);
            });
        case Kind::Csv:
            return formats::readCsv(*bytes, path, now);
        case Kind::Markdown:
            // The kind is known only after reading, so the smaller limit for a single Markdown
            // file is applied here and not in readBytes.
            if (bytes->size() > formats::markdownSizeLimit)
                return failure(path, LibraryFileProblem::TooLarge);
            return formats::readMarkdown(*bytes, path, info.fileName(), now);
        case Kind::Archive:
            return formats::readMarkdownArchive(*bytes, path, now);
        case Kind::Espanso:
            return formats::readEspanso(*bytes, path, now);
        case Kind::Unknown:
            break;
        }
        return failure(path, LibraryFileProblem::UnknownFormat);
    } catch (const std::bad_alloc &) {
        return failure(path, LibraryFileProblem::TooLarge, 0, 0, QStringLiteral("not enough memory"));
    }
}

LibraryFileWrite writeLibraryFile(const QString &path, const QList<Prompt> &prompts)
{
    LibraryFileWrite result;
    result.problem.file = path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    std::optional<promptfile::FileContent> content;
    if (suffix == u"json") {
        result.format = LibraryFormat::Lumarquill;
        // The function holds its own copy of the list, which is cheap as QList shares its data,
        // and so does not depend on the caller's list.
        content.emplace([prompts](const promptfile::FileContent::Sink &sink) { return promptdocument::writeInParts(prompts, sink); });
    } else if (suffix == u"csv") {
        result.format = LibraryFormat::Csv;
        // The CSV text is built whole and handed over in one call; the other two formats get the
        // sink itself.
        content.emplace([prompts](const promptfile::FileContent::Sink &sink) { return sink(formats::writeCsv(prompts)); });
    } else if (suffix == u"zip") {
        result.format = LibraryFormat::Markdown;
        content.emplace([prompts](const promptfile::FileContent::Sink &sink) { return formats::writeMarkdownArchive(prompts, sink); });
    } else {
        result.error = QStringLiteral("only .json, .csv and .zip files are written");
        result.problem.problem = LibraryFileProblem::WriteUnsupported;
        return result;
    }
    std::optional<QString> error;
    try {
        // The content is produced during this call, so a shortage of memory while building it is
        // caught here as well.
        error = promptfile::writeAtomically(path, *content);
    } catch (const std::bad_alloc &) {
        error = QStringLiteral("not enough memory");
    }
    if (error) {
        result.error = *error;
        result.problem.problem = LibraryFileProblem::WriteFailed;
        // The reason is stored a second time because libraryFileErrorText sees only the
        // LibraryFileError, not result.error.
        result.problem.detail = *error;
        return result;
    }
    result.ok = true;
    return result;
}
}

using namespace Qt::StringLiterals;

namespace lumarquill
{
namespace
{
// Gives the id of the text for a problem; the language is chosen later, by Texts::get.
TextId problemText(LibraryFileProblem problem)
{
    switch (problem) {
    // An error without a problem set still gets a readable sentence this way.
    case LibraryFileProblem::None:
    case LibraryFileProblem::CannotOpen:
        return TextId::LibraryFileCannotOpen;
    case LibraryFileProblem::TooLarge:
        return TextId::LibraryFileTooLarge;
    case LibraryFileProblem::NotUtf8:
        return TextId::LibraryFileNotUtf8;
    case LibraryFileProblem::UnknownFormat:
        return TextId::LibraryFileUnknownFormat;
    case LibraryFileProblem::NotJson:
        return TextId::LibraryFileNotJson;
    case LibraryFileProblem::TooDeep:
        return TextId::LibraryFileTooDeep;
    case LibraryFileProblem::NotAList:
        return TextId::LibraryFileNotAList;
    case LibraryFileProblem::RecordNotObject:
        return TextId::LibraryFileRecordNotObject;
    case LibraryFileProblem::RecordRefused:
        return TextId::LibraryFileRecordRefused;
    case LibraryFileProblem::RecordEmpty:
        return TextId::LibraryFileRecordEmpty;
    case LibraryFileProblem::CsvUnclosedQuote:
        return TextId::LibraryFileCsvUnclosedQuote;
    case LibraryFileProblem::CsvStrayQuote:
        return TextId::LibraryFileCsvStrayQuote;
    case LibraryFileProblem::CsvNoColumns:
        return TextId::LibraryFileCsvNoColumns;
    case LibraryFileProblem::CsvTooManyFields:
        return TextId::LibraryFileCsvTooManyFields;
    case LibraryFileProblem::FrontMatterUnclosed:
        return TextId::LibraryFileFrontMatterUnclosed;
    case LibraryFileProblem::YamlSyntax:
        return TextId::LibraryFileYamlSyntax;
    case LibraryFileProblem::YamlUnsupported:
        return TextId::LibraryFileYamlUnsupported;
    case LibraryFileProblem::NoMatches:
        return TextId::LibraryFileNoMatches;
    case LibraryFileProblem::ArchiveDamaged:
        return TextId::LibraryFileArchiveDamaged;
    case LibraryFileProblem::ArchiveUnsupported:
        return TextId::LibraryFileArchiveUnsupported;
    case LibraryFileProblem::ArchiveTooLarge:
        return TextId::LibraryFileArchiveTooLarge;
    case LibraryFileProblem::NoMarkdownFiles:
        return TextId::LibraryFileNoMarkdownFiles;
    case LibraryFileProblem::WriteUnsupported:
        return TextId::LibraryFileWriteUnsupported;
    case LibraryFileProblem::WriteFailed:
        return TextId::LibraryFileWriteFailed;
    }
    return TextId::LibraryFileCannotOpen;
}
}

QString libraryFileErrorText(const LibraryFileError &error, bool chinese)
{
    const bool writing = error.problem == LibraryFileProblem::WriteUnsupported || error.problem == LibraryFileProblem::WriteFailed;
    QString name = QFileInfo(error.file).fileName();
    // A path ending in a slash has no file name, so the whole path is shown.
    if (name.isEmpty())
        name = error.file;
    // For a file inside a folder or archive this gives, for example, "notes/work/a.md" for the
    // folder "notes" and the entry "work/a.md".
    if (!error.entry.isEmpty())
        name += u'/' + error.entry;
    const int number = error.line > 0 ? error.line : error.record;
    const TextId unit = error.line > 0 ? TextId::LibraryFileLine : TextId::LibraryFileRecord;
    QString problem = Texts::get(problemText(error.problem), chinese);
    // The system's reason for a failed write, as it gives it.
    if (error.problem == LibraryFileProblem::WriteFailed && !error.detail.isEmpty())
        problem += (chinese ? u"（"_s : u" ("_s) + error.detail + (chinese ? u"）"_s : u")"_s);
    const QString action = Texts::get(writing ? TextId::LibraryFileCannotWrite : TextId::LibraryFileCannotRead, chinese);
    if (chinese) {
        const QString where
            = number > 0 ? QStringLiteral("（第 ") + QString::number(number) + u' ' + Texts::get(unit, true) + u'）' : QString();
        // The closing full stop is added here and in the English sentence below, so a problem text
        // that ended in one would show two.
        return action + u'“' + name + u'”' + where + u'：' + problem + u'。';
    }
    const QString where = number > 0 ? QStringLiteral(", ") + Texts::get(unit, false) + u' ' + QString::number(number) : QString();
    return action + QStringLiteral(" “") + name + u'”' + where + QStringLiteral(": ") + problem + u'.';
}
}
