// espanso's match files: a YAML mapping whose "matches" list holds the snippets. Each match's trigger (or
// triggers) become its tags and its replace text the content; forms, images, scripts and variables' sources
// are not taken: nothing of a match is ever run.
#include "store/formats/formatreaders.h"
#include "store/formats/yamlsubset.h"

#include <QRegularExpression>

namespace lumarquill::formats
{
QString espansoVariables(const QString &replace)
{
    thread_local const QRegularExpression plain(QStringLiteral("\\{\\{([A-Za-z0-9_-]+)\\}\\}"));
    QString out = replace;
    out.replace(plain, QStringLiteral("{\\1}"));
    return out;
}

LibraryFileRead readEspanso(QByteArrayView bytes, const QString &file, const Timestamp &now)
{
    const std::optional<QString> text = utf8Text(bytes);
    if (!text)
        return failure(file, LibraryFileProblem::NotUtf8);
    const yaml::Parsed parsed = yaml::parse(*text);
    if (!parsed.ok)
        return failure(file, parsed.problem, parsed.errorLine, 0, parsed.detail);
    const yaml::Node *matches = parsed.root.value(u"matches");
    if (!matches || matches->kind != yaml::Node::Kind::Sequence)
        return failure(file, LibraryFileProblem::NoMatches);
    LibraryFileRead read;
    read.format = LibraryFormat::Espanso;
    for (const yaml::Node &match : matches->items) {
        if (match.kind != yaml::Node::Kind::Mapping)
            return failure(file, LibraryFileProblem::YamlSyntax, match.line, 0, QStringLiteral("a match is not a mapping"));
        const yaml::Node *replace = match.value(u"replace");
        // Matches that show a form, an image or run something have no text of their own to keep.
        if (!replace || replace->kind != yaml::Node::Kind::Scalar)
            continue;
        Record record;
        record.content = espansoVariables(replace->text);
        if (const yaml::Node *trigger = match.value(u"trigger"); trigger && trigger->kind == yaml::Node::Kind::Scalar)
            record.tags.append(trigger->text);
        if (const yaml::Node *triggers = match.value(u"triggers"))
            for (const QString &tag : yaml::tagList(*triggers)) {
                if (!record.tags.contains(tag))
                    record.tags.append(tag);
            }
        record.tags.removeAll(QString());
        if (const yaml::Node *label = match.value(u"label"); label && label->kind == yaml::Node::Kind::Scalar && !label->text.isEmpty())
            record.title = label->text;
        else if (!record.tags.isEmpty())
            record.title = record.tags.first();
        read.prompts.append(toPrompt(std::move(record), now));
    }
    if (read.prompts.isEmpty())
        return failure(file, LibraryFileProblem::NoMatches);
    read.ok = true;
    return read;
}
}
