#include "store/formats/libraryformats.h"

#include "model/timestamp.h"
#include "store/promptdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace lumarquill
{
// Until the other kinds arrive, only the program's own JSON is read and written.
QString libraryFormatName(LibraryFormat format)
{
    switch (format) {
    case LibraryFormat::Lumarquill:
        return u"lumarquill"_s;
    case LibraryFormat::JsonArray:
        return u"json"_s;
    case LibraryFormat::Csv:
        return u"csv"_s;
    case LibraryFormat::Markdown:
        return u"markdown"_s;
    case LibraryFormat::Espanso:
        return u"espanso"_s;
    }
    return {};
}

LibraryFileRead readLibraryFile(const QString &path, const QDateTime &now)
{
    LibraryFileRead result;
    result.format = LibraryFormat::Lumarquill;
    result.error.file = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error.detail = file.errorString();
        return result;
    }
    const promptdocument::Decoded decoded
        = promptdocument::decode(JsonText::adopt(file.readAll()), Timestamp::fromDateTime(now), promptdocument::Mode::AllOrNothing);
    if (decoded.error) {
        result.error.detail = *decoded.error;
        return result;
    }
    result.ok = true;
    result.prompts = decoded.prompts;
    return result;
}

LibraryFileWrite writeLibraryFile(const QString &path, const QList<Prompt> &prompts)
{
    LibraryFileWrite result;
    result.format = LibraryFormat::Lumarquill;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    file.write(promptdocument::encode(prompts));
    if (!file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.ok = true;
    return result;
}

QString libraryFileErrorText(const LibraryFileError &error, bool chinese)
{
    const QString name = QFileInfo(error.file).fileName();
    if (chinese)
        return u"无法读取 "_s + name + u"："_s + error.detail;
    return u"Cannot read "_s + name + u": "_s + error.detail;
}
}
