/*
 * Holds the steps the format readers share: decoding bytes strictly, turning a filled Record into
 * a Prompt, and wrapping a problem in a LibraryFileRead.
 */
#include "store/formats/formatreaders.h"

#include "model/promptid.h"

#include <QStringDecoder>

namespace lumarquill::formats
{
Prompt toPrompt(Record record, const Timestamp &now)
{
    QString id = record.id.isEmpty() ? newPromptId() : std::move(record.id);
    return Prompt(std::move(id), std::move(record.title), std::move(record.content), std::move(record.tags), record.createdAt.value_or(now),
        record.updatedAt, record.favorite);
}

std::optional<QString> utf8Text(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // The one mark at the start is gone; a second one is text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // Asked only after the QString is built, as that is when the bytes are decoded. Being
    // stateless, the decoder also counts a sequence cut off at the end as an error.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

LibraryFileRead failure(const QString &file, LibraryFileProblem problem, int line, int record, const QString &detail)
{
    // Leaves ok at its default; a reader sets it as its last step.
    LibraryFileRead read;
    read.error.file = file;
    read.error.problem = problem;
    read.error.line = line;
    read.error.record = record;
    read.error.detail = detail;
    return read;
}
}
