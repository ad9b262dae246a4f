// Markdown prompts: one per file, with an optional front matter ("---" lines around YAML) for the title, tags,
// favourite mark and times; the text after it is the content.
#include "store/formats/formatreaders.h"
#include "store/formats/yamlsubset.h"
#include "store/formats/ziparchive.h"

#include <QRegularExpression>
#include <QSet>

namespace lumarquill::formats
{
namespace
{
// White space around the dashes is ignored, so a line of " --- " also counts. Dropping the "\r"
// lets a file with CRLF line ends match too.
bool isFence(QStringView line)
{
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line.trimmed() == u"---";
}

// "..." may close the front matter but never open it, which is why the two tests are separate.
bool closesFrontMatter(QStringView line)
{
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line.trimmed() == u"---" || line.trimmed() == u"...";
}

// Drops the folders and a Markdown extension in any case: "notes/Greeting.MD" gives "Greeting".
// Any other extension stays part of the name.
QString baseName(const QString &name)
{
    QString base = name.section(u'/', -1);
    if (base.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive))
        base.chop(3);
    else if (base.endsWith(QStringLiteral(".markdown"), Qt::CaseInsensitive))
        base.chop(9);
    return base;
}

// The title of a text without one: its first ATX heading, which leaves the content when it opens it.
QString takeHeading(QString &content)
{
    // One per thread: the readers run on workers side by side.
    thread_local const QRegularExpression heading(
        QStringLiteral("^ {0,3}#{1,6}[ \\t]+(.*?)[ \\t#]*$"), QRegularExpression::MultilineOption);
    // The lazy group leaves closing marks out of the title, so "## Notes ##" gives "Notes".
    // Multiline mode lets the heading stand on any line, not just the first.
    const QRegularExpressionMatch match = heading.match(content);
    if (!match.hasMatch())
        return {};
    const QString title = match.captured(1).trimmed();
    // Only a heading with nothing but white space before it is cut out, along with the line breaks
    // after it: "# Hi\n\nBody" leaves "Body". For "Intro\n# Hi" the title is still "Hi", but the
    // content stays whole, since the heading is part of the text there.
    if (content.left(match.capturedStart()).trimmed().isEmpty()) {
        qsizetype rest = match.capturedEnd();
        while (rest < content.size() && (content[rest] == u'\n' || content[rest] == u'\r'))
            ++rest;
        content.remove(0, rest);
    }
    return title;
}

// Holds Windows device names in lower case, so a caller must lower the name before asking. The set
// is built on the first call, and the language makes that initialisation thread-safe.
const QSet<QString> &reservedNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> set { QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"), QStringLiteral("nul") };
        for (int i = 1; i <= 9; ++i) {
            set.insert(QStringLiteral("com") + QString::number(i));
            set.insert(QStringLiteral("lpt") + QString::number(i));
        }
        return set;
    }();
    return names;
}
}

// file names what errors report, while name serves only as the last choice for a title; for an
// archive's entry the two differ. The title comes from the front matter, else from the first
// heading, else from name. Any failure returns at once with no prompts.
LibraryFileRead readMarkdown(QByteArrayView bytes, const QString &file, const QString &name, const Timestamp &now)
{
    const std::optional<QString> decoded = utf8Text(bytes);
    if (!decoded)
        return failure(file, LibraryFileProblem::NotUtf8);
    const QString &text = *decoded;
    Record record;
    bool titled = false;
    QString content = text;
    // The front matter: a first line of "---", up to the next line of "---" or "...".
    const qsizetype firstEnd = text.indexOf(u'\n');
    if (isFence(QStringView(text).left(firstEnd < 0 ? text.size() : firstEnd))) {
        qsizetype at = firstEnd < 0 ? text.size() : firstEnd + 1;
        qsizetype closeStart = -1, closeEnd = -1;
        while (at < text.size()) {
            qsizetype end = text.indexOf(u'\n', at);
            const qsizetype lineEnd = end < 0 ? text.size() : end;
            if (closesFrontMatter(QStringView(text).mid(at, lineEnd - at))) {
                closeStart = at;
                closeEnd = end < 0 ? text.size() : end + 1;
                break;
            }
            at = lineEnd + 1;
        }
        if (closeStart < 0)
            return failure(file, LibraryFileProblem::FrontMatterUnclosed, 1);
        const QString yamlText = text.mid(firstEnd + 1, closeStart - firstEnd - 1);
        const yaml::Parsed parsed = yaml::parse(yamlText, 2);
        if (!parsed.ok)
            return failure(file, parsed.problem, parsed.errorLine, 0, parsed.detail);
        const yaml::Node &root = parsed.root;
        // Null is let through for a front matter with no entries, such as one holding only
        // comments. The lookups below then find nothing.
        if (root.kind != yaml::Node::Kind::Mapping && root.kind != yaml::Node::Kind::Null)
            return failure(file, LibraryFileProblem::YamlSyntax, 2, 0, QStringLiteral("the front matter is not a mapping"));
        // Only a scalar counts as a title. "title:" with nothing after it is Null, so the heading
        // or file name is used instead, while an empty quoted title still counts as given.
        if (const yaml::Node *title = root.value(u"title"); title && title->kind == yaml::Node::Kind::Scalar) {
            record.title = title->text;
            titled = true;
        }
        if (const yaml::Node *tags = root.value(u"tags"))
            record.tags = yaml::tagList(*tags);
        // A value that flag cannot read, such as "maybe", counts as not favourite and does not
        // fail the file.
        if (const yaml::Node *favorite = root.value(u"favorite"))
            record.favorite = yaml::flag(*favorite).value_or(false);
        if (const yaml::Node *created = root.value(u"createdAt"); created && created->kind == yaml::Node::Kind::Scalar)
            record.createdAt = parseTimestamp(QStringView(created->text));
        if (const yaml::Node *updated = root.value(u"updatedAt"); updated && updated->kind == yaml::Node::Kind::Scalar)
            record.updatedAt = parseTimestamp(QStringView(updated->text));
        content = text.mid(closeEnd);
    }
    // The file's last line break ends the file, not the content (writeMarkdown adds it); a file saved with CRLF
    // line ends ends with one of those.
    const bool crlf = firstEnd > 0 && text[firstEnd - 1] == u'\r';
    // Exactly one line break goes, so blank lines at the end of the content survive. The first
    // line decides which kind: in a file that starts with "---\n", content ending in "\r\n" loses
    // only the "\n" and keeps its own "\r".
    if (crlf && content.endsWith(QStringLiteral("\r\n")))
        content.chop(2);
    else if (content.endsWith(u'\n'))
        content.chop(1);
    // This runs only without a front matter title. Files from writeMarkdown always carry one, so a
    // heading that opens their content is kept when they are read back.
    if (!titled) {
        record.title = takeHeading(content);
        if (record.title.isEmpty())
            record.title = baseName(name);
    }
    record.content = std::move(content);
    LibraryFileRead read;
    read.ok = true;
    read.format = LibraryFormat::Markdown;
    read.prompts.append(toPrompt(std::move(record), now));
    return read;
}

// Produces the layout readMarkdown takes apart: fence, keys, fence, content and one added line
// break.
QByteArray writeMarkdown(const Prompt &prompt)
{
    // The title and tags must go through yaml::quoted. It escapes line breaks, so a title that
    // contains a line of "---" cannot close the front matter early.
    QString out = QStringLiteral("---\ntitle: ") + yaml::quoted(prompt.title()) + QStringLiteral("\ntags: [");
    for (qsizetype i = 0; i < prompt.tags().size(); ++i)
        out += (i ? QStringLiteral(", ") : QString()) + yaml::quoted(prompt.tags()[i]);
    out += QStringLiteral("]\nfavorite: ") + (prompt.favorite() ? QStringLiteral("true") : QStringLiteral("false"));
    out += QStringLiteral("\ncreatedAt: ") + formatTimestamp(prompt.createdAt());
    if (prompt.updatedAt())
        out += QStringLiteral("\nupdatedAt: ") + formatTimestamp(*prompt.updatedAt());
    out += QStringLiteral("\n---\n") + prompt.content() + u'\n';
    return out.toUtf8();
}

// Gives one name per prompt in the same order, which writeMarkdownArchive relies on when it pairs
// them by index.
QStringList markdownFileNames(const QList<Prompt> &prompts)
{
    QStringList names;
    QSet<QString> taken; // compared without case, as Windows and macOS file systems do
    for (const Prompt &prompt : prompts) {
        QString stem;
        for (const QChar c : prompt.title()) {
            // Invisible characters (byte-order marks, direction overrides) make names that look like others.
            if (c.category() == QChar::Other_Format || c.isNonCharacter())
                continue;
            // Control characters, characters Windows forbids in names and white space other than a
            // plain space become "-": "Fix: login?" gives "Fix- login-".
            if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c) || c.isSpace())
                stem += (c == u' ' ? u' ' : u'-');
            else
                stem += c;
        }
        stem = stem.simplified();
        // A leading dot would make the file hidden, and readMarkdownArchive skips such entries, so
        // the prompt would be lost on reading back.
        while (stem.startsWith(u'.') || stem.startsWith(u'-'))
            stem.remove(0, 1);
        while (stem.endsWith(u'.') || stem.endsWith(u' '))
            stem.chop(1);
        // The limit counts UTF-16 units, so the cut can fall inside a surrogate pair. The leftover
        // high half is dropped because it is no valid character alone.
        if (stem.size() > 80) {
            stem.truncate(80);
            if (stem.back().isHighSurrogate())
                stem.chop(1);
            stem = stem.trimmed();
        }
        if (stem.isEmpty())
            stem = QStringLiteral("prompt");
        // Windows reserves these names even with an extension, so "con.md" must become "con_.md".
        if (reservedNames().contains(stem.toLower()))
            stem += u'_';
        QString name = stem + QStringLiteral(".md");
        // A second "Draft" becomes "Draft-2.md" and a third "Draft-3.md". Each candidate is
        // checked against all names given so far, so a prompt really titled "Draft-2" cannot
        // collide.
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = stem + u'-' + QString::number(n) + QStringLiteral(".md");
        taken.insert(name.toLower());
        names.append(name);
    }
    return names;
}

// The archive is read all or nothing: one entry that readMarkdown refuses fails the whole read,
// and the prompts gathered before it are not returned.
LibraryFileRead readMarkdownArchive(QByteArrayView bytes, const QString &file, const Timestamp &now)
{
    const auto wanted = [](const QString &name) {
        if (!name.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive) && !name.endsWith(QStringLiteral(".markdown"), Qt::CaseInsensitive))
            return false;
        // Hidden files and the folders some archivers add beside the real ones.
        for (const QStringView part : QStringView(name).split(u'/')) {
            // Each part of the path is tested, so a file inside a hidden folder is left out as
            // well. The parts "." and ".." are not taken for hidden names.
            if ((part.startsWith(u'.') && part != u".." && part != u".") || part == u"__MACOSX")
                return false;
        }
        return true;
    };
    const zip::ReadResult archive = zip::read(bytes, wanted, { markdownSizeLimit, fileSizeLimit });
    if (archive.failure != zip::Failure::None) {
        const LibraryFileProblem problem = archive.failure == zip::Failure::TooLarge ? LibraryFileProblem::ArchiveTooLarge
            : archive.failure == zip::Failure::Unsupported                           ? LibraryFileProblem::ArchiveUnsupported
                                                                                     : LibraryFileProblem::ArchiveDamaged;
        LibraryFileRead read = failure(file, problem, 0, 0, archive.detail);
        read.error.entry = archive.entry;
        return read;
    }
    if (archive.entries.isEmpty())
        return failure(file, LibraryFileProblem::NoMarkdownFiles);
    LibraryFileRead read;
    read.format = LibraryFormat::Markdown;
    for (const zip::Entry &entry : archive.entries) {
        LibraryFileRead one = readMarkdown(entry.data, file, entry.name, now);
        if (!one.ok) {
            // readMarkdown only knows the archive's name, so the entry is added here to show which
            // file the error's line belongs to.
            one.error.entry = entry.name;
            return one;
        }
        read.prompts.append(one.prompts);
    }
    read.ok = true;
    return read;
}

// Stops at the first entry that cannot be added and then does not call finish, so false means the
// output is incomplete.
bool writeMarkdownArchive(const QList<Prompt> &prompts, const std::function<bool(QByteArrayView)> &sink)
{
    zip::Writer writer(sink);
    const QStringList names = markdownFileNames(prompts);
    for (qsizetype i = 0; i < prompts.size(); ++i) {
        if (!writer.add(names[i], writeMarkdown(prompts[i])))
            return false;
    }
    return writer.finish();
}
}
