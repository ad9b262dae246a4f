// CSV as RFC 4180 has it: fields separated by commas, records by CRLF (or LF), a field in double quotes may hold
// commas, line breaks and doubled quotes. The first record names the columns.
#include "store/formats/formatreaders.h"

#include "model/tagtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace lumarquill::formats
{
namespace
{
enum class Column { Ignored, Title, Content, Tags, Favorite, CreatedAt, UpdatedAt };

Column columnOf(const QString &header)
{
    const QString name = header.trimmed().toLower();
    if (name == u"title" || name == u"act" || name == u"name")
        return Column::Title;
    if (name == u"content" || name == u"prompt" || name == u"text")
        return Column::Content;
    if (name == u"tags")
        return Column::Tags;
    if (name == u"favorite")
        return Column::Favorite;
    if (name == u"createdat")
        return Column::CreatedAt;
    if (name == u"updatedat")
        return Column::UpdatedAt;
    return Column::Ignored;
}

// The most columns a header row may name: more than any spreadsheet holds.
constexpr qsizetype maxColumns = qsizetype(1) << 20;

struct Row {
    QStringList fields; // the first ones, up to the number wanted
    bool moreText = false; // a field beyond those has a text
    qsizetype more = 0; // how many fields there are beyond them
    int line = 0; // where the record starts
};

struct Scanner {
    const QString &text;
    qsizetype at = 0;
    int line = 1;

    // One record, or an error with its line, keeping its first wanted fields: a line of commas alone makes
    // no list of millions of empty texts. Returns false at the end of the text.
    bool next(Row &row, LibraryFileProblem &problem, int &problemLine, qsizetype wanted)
    {
        if (at >= text.size())
            return false;
        row.fields.clear();
        row.moreText = false;
        row.more = 0;
        row.line = line;
        QString field;
        while (true) {
            if (at < text.size() && text[at] == u'"') {
                const int opened = line;
                ++at;
                while (true) {
                    if (at >= text.size()) {
                        problem = LibraryFileProblem::CsvUnclosedQuote;
                        problemLine = opened;
                        return true;
                    }
                    const QChar c = text[at++];
                    if (c == u'"') {
                        if (at < text.size() && text[at] == u'"') {
                            field += u'"';
                            ++at;
                            continue;
                        }
                        break;
                    }
                    if (c == u'\n')
                        ++line;
                    field += c;
                }
                if (at < text.size() && text[at] != u',' && text[at] != u'\n'
                    && !(text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
                    && !(text[at] == u'\r' && at + 1 == text.size())) {
                    problem = LibraryFileProblem::CsvStrayQuote;
                    problemLine = line;
                    return true;
                }
            } else {
                while (at < text.size() && text[at] != u',' && text[at] != u'\n'
                    && !(text[at] == u'\r' && (at + 1 == text.size() || text[at + 1] == u'\n'))) {
                    if (text[at] == u'"') {
                        problem = LibraryFileProblem::CsvStrayQuote;
                        problemLine = line;
                        return true;
                    }
                    field += text[at++];
                }
            }
            if (row.fields.size() < wanted) {
                row.fields.append(std::move(field));
            } else {
                ++row.more;
                row.moreText = row.moreText || !field.trimmed().isEmpty();
            }
            field = QString();
            if (at >= text.size())
                return true;
            if (text[at] == u',') {
                ++at;
                continue;
            }
            // The end of the record: CRLF or LF.
            if (text[at] == u'\r')
                ++at;
            if (at < text.size() && text[at] == u'\n')
                ++at;
            ++line;
            return true;
        }
    }
};

bool isPlainTag(const QString &tag)
{
    // A tag the reader would split (at a comma of either width, "、" or "；") or trim goes into a JSON list.
    return !tag.startsWith(u'[') && splitTagText(tag) == QStringList { tag };
}

QString quotedField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r') && text == text.trimmed())
        return text;
    QString out = text;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}
}

bool namesCsvColumns(QByteArrayView line)
{
    if (!line.contains(','))
        return false;
    // Slices of the line, as it may be long: a column's name is short.
    for (qsizetype start = 0; start <= line.size();) {
        qsizetype end = line.indexOf(',', start);
        if (end < 0)
            end = line.size();
        QByteArrayView field = line.sliced(start, end - start).trimmed();
        start = end + 1;
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
            field = field.sliced(1, field.size() - 2);
        const Column column = field.size() <= 16 ? columnOf(QString::fromUtf8(field)) : Column::Ignored;
        if (column == Column::Title || column == Column::Content)
            return true;
    }
    return false;
}

QString csvTagText(const QStringList &tags)
{
    bool plain = true;
    QSet<QString> seen;
    for (qsizetype i = 0; i < tags.size() && plain; ++i) {
        plain = isPlainTag(tags[i]) && !seen.contains(tags[i]);
        seen.insert(tags[i]);
    }
    if (plain)
        return joinTagText(tags);
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(tags)).toJson(QJsonDocument::Compact));
    // The JSON reader drops a byte-order mark that opens a text as written, but not as an escape.
    json.replace(QChar(0xFEFF), QStringLiteral("\\ufeff"));
    return json;
}

QStringList tagsFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && document.isArray()) {
            QStringList tags;
            bool allText = true;
            for (const QJsonValue &value : document.array()) {
                allText = allText && value.isString();
                tags.append(value.toString());
            }
            if (allText)
                return tags;
        }
    }
    return splitTagText(text);
}

LibraryFileRead readCsv(QByteArrayView bytes, const QString &file, const Timestamp &now)
{
    const std::optional<QString> text = utf8Text(bytes);
    if (!text)
        return failure(file, LibraryFileProblem::NotUtf8);
    Scanner scanner { *text };
    Row row;
    LibraryFileProblem problem = LibraryFileProblem::None;
    int problemLine = 0;
    // The header: the first record that is not empty.
    QList<Column> columns;
    while (columns.isEmpty()) {
        if (!scanner.next(row, problem, problemLine, maxColumns))
            return failure(file, LibraryFileProblem::CsvNoColumns, 1);
        if (problem != LibraryFileProblem::None)
            return failure(file, problem, problemLine);
        if (row.more > 0)
            return failure(file, LibraryFileProblem::CsvTooManyColumns, row.line);
        if (row.fields.size() == 1 && row.fields[0].trimmed().isEmpty())
            continue;
        for (const QString &header : std::as_const(row.fields))
            columns.append(columnOf(header));
    }
    if (!columns.contains(Column::Title) && !columns.contains(Column::Content))
        return failure(file, LibraryFileProblem::CsvNoColumns, row.line);

    LibraryFileRead read;
    read.format = LibraryFormat::Csv;
    while (scanner.next(row, problem, problemLine, columns.size())) {
        if (problem != LibraryFileProblem::None)
            return failure(file, problem, problemLine);
        // Empty lines, and the rows of empty fields spreadsheets leave below the table.
        if (!row.moreText && std::all_of(row.fields.cbegin(), row.fields.cend(), [](const QString &f) { return f.trimmed().isEmpty(); }))
            continue;
        if (row.moreText)
            return failure(file, LibraryFileProblem::CsvTooManyFields, row.line);
        Record record;
        bool seenTitle = false, seenContent = false;
        for (qsizetype i = 0; i < columns.size() && i < row.fields.size(); ++i) {
            const QString &field = row.fields[i];
            switch (columns[i]) {
            case Column::Ignored:
                break;
            case Column::Title:
                // The first of several title columns that has a text.
                if (!seenTitle)
                    record.title = field;
                seenTitle = seenTitle || !field.isEmpty();
                break;
            case Column::Content:
                if (!seenContent)
                    record.content = field;
                seenContent = seenContent || !field.isEmpty();
                break;
            case Column::Tags:
                record.tags = tagsFromText(field);
                break;
            case Column::Favorite: {
                const QString mark = field.trimmed().toLower();
                record.favorite = mark == u"true" || mark == u"yes" || mark == u"1";
                break;
            }
            case Column::CreatedAt:
                record.createdAt = parseTimestamp(QStringView(field).trimmed());
                break;
            case Column::UpdatedAt:
                record.updatedAt = parseTimestamp(QStringView(field).trimmed());
                break;
            }
        }
        read.prompts.append(toPrompt(std::move(record), now));
    }
    read.ok = true;
    return read;
}

QByteArray writeCsv(const QList<Prompt> &prompts)
{
    QString out = QStringLiteral("title,content,tags,favorite,createdAt,updatedAt\r\n");
    for (const Prompt &prompt : prompts) {
        out += quotedField(prompt.title()) + u',' + quotedField(prompt.content()) + u',' + quotedField(csvTagText(prompt.tags())) + u','
            + (prompt.favorite() ? QStringLiteral("true") : QStringLiteral("false")) + u',' + formatTimestamp(prompt.createdAt()) + u','
            + (prompt.updatedAt() ? formatTimestamp(*prompt.updatedAt()) : QString()) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}
}
