// JSON files: Lumarquill's own document (an export or the prompt file), read as strictly as an import and with
// the same parallel reader as the load, or else an array of objects that other programs and shared collections
// write, with their own names for the fields.
#include "store/formats/formatreaders.h"

#include "model/tagtext.h"
#include "store/promptdocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumarquill::formats
{
namespace
{
int lineAt(QByteArrayView bytes, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, bytes.size());
    return int(std::count(bytes.begin(), bytes.begin() + offset, '\n')) + 1;
}

QJsonValue field(const QJsonObject &object, std::initializer_list<QStringView> names, bool wantText)
{
    for (const QStringView name : names) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0 && (!wantText || (it->isString() && !it->toString().isEmpty())))
                return it.value();
        }
    }
    return {};
}

Record foreignRecord(const QJsonObject &object)
{
    Record record;
    record.title = field(object, { u"title", u"act", u"name" }, true).toString();
    record.content = field(object, { u"content", u"prompt", u"text" }, true).toString();
    const QJsonValue tags = field(object, { u"tags" }, false);
    if (tags.isString()) {
        record.tags = splitTagText(tags.toString());
    } else if (tags.isArray()) {
        for (const QJsonValue &tag : tags.toArray()) {
            const QString text = tag.isString() ? tag.toString().trimmed() : tag.isDouble() ? QString::number(tag.toDouble()) : QString();
            if (!text.isEmpty() && !record.tags.contains(text))
                record.tags.append(text);
        }
    }
    const QJsonValue favorite = field(object, { u"favorite" }, false);
    record.favorite = favorite.toBool() || favorite.toString().compare(u"true", Qt::CaseInsensitive) == 0;
    if (const QJsonValue created = field(object, { u"createdAt" }, true); created.isString())
        record.createdAt = parseTimestamp(QStringView(created.toString()));
    if (const QJsonValue updated = field(object, { u"updatedAt" }, true); updated.isString())
        record.updatedAt = parseTimestamp(QStringView(updated.toString()));
    if (const QJsonValue id = object.value(u"id"); id.isString())
        record.id = id.toString().trimmed();
    return record;
}
}

LibraryFileRead readJson(
    QByteArray bytes, const QString &file, const Timestamp &now, const std::function<std::optional<QByteArray>()> &again)
{
    const auto withoutMark = [](QByteArray &text) {
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
    };
    withoutMark(bytes);
    constexpr promptdocument::Mode mode = promptdocument::Mode::AllOrNothing;
    std::optional<promptdocument::Decoded> decoded;
    // A large document is read in pieces side by side, as the load does. That uses the text up: what is wrong
    // with a document it cannot read is told from one reading of a fresh copy of the whole.
    if (bytes.size() > (qsizetype(8) << 20)) {
        QByteArray pieces;
        if (again) {
            pieces = std::move(bytes);
        } else {
            pieces.reserve(bytes.size() + JsonText::padding);
            pieces.append(bytes);
        }
        decoded = promptdocument::decodeInPieces(JsonText::adopt(std::move(pieces)), now, mode);
        if ((!decoded || decoded->error) && again) {
            std::optional<QByteArray> fresh = again();
            if (!fresh)
                return failure(file, LibraryFileProblem::CannotOpen, 0, 0, QStringLiteral("the file changed while it was read"));
            bytes = std::move(*fresh);
            withoutMark(bytes);
        }
    }
    if (!decoded || decoded->error)
        decoded = promptdocument::decode(JsonText::adopt(bytes), now, mode);
    if (!decoded->error) {
        LibraryFileRead read;
        read.ok = true;
        read.format = LibraryFormat::Lumarquill;
        read.prompts = std::move(decoded->prompts);
        return read;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        const LibraryFileProblem problem = parseError.error == QJsonParseError::DeepNesting ? LibraryFileProblem::TooDeep
            : parseError.error == QJsonParseError::IllegalUTF8String                        ? LibraryFileProblem::NotUtf8
                                                                                            : LibraryFileProblem::NotJson;
        return failure(file, problem, lineAt(bytes, parseError.offset), 0, parseError.errorString());
    }
    if (!document.isArray())
        return failure(file, LibraryFileProblem::NotAList, 1);
    const QJsonArray array = document.array();
    // Every element with an id of its own: our document, and the element it refused is what is wrong.
    const bool ours = decoded->errorElement > 0 && std::all_of(array.begin(), array.end(), [](const QJsonValue &value) {
        return value.isObject() && value.toObject().value(u"id").isString();
    });
    if (ours)
        return failure(file, LibraryFileProblem::RecordRefused, 0, int(decoded->errorElement), decoded->error.value_or(QString()));

    LibraryFileRead read;
    read.format = LibraryFormat::JsonArray;
    int index = 0;
    for (const QJsonValue &value : array) {
        ++index;
        if (!value.isObject())
            return failure(file, LibraryFileProblem::RecordNotObject, 0, index);
        Record record = foreignRecord(value.toObject());
        if (record.title.isEmpty() && record.content.isEmpty())
            return failure(file, LibraryFileProblem::RecordEmpty, 0, index);
        read.prompts.append(toPrompt(std::move(record), now));
    }
    read.ok = true;
    return read;
}
}
