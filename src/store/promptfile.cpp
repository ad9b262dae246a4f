#include "store/promptfile.h"

#include "model/jsonwriter.h"
#include "platform/hugepages.h"
#include "store/promptdocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

#include <cstring>

namespace lumarquill::promptfile
{
namespace
{
ReadResult failed(QString error, QString trace, QList<Prompt> prompts = {}, qsizetype size = 0)
{
    return {ReadResult::Status::Failed, std::move(prompts), std::move(error), std::move(trace), size};
}

// Reads the whole file into a buffer that already has the reader's padding behind it. Reads up to the end
// whatever size the file reported, so a file that grows meanwhile (or a pipe) is still taken whole.
std::optional<QByteArray> readPadded(QFile &file)
{
    QByteArray bytes;
    qsizetype size = 0;
    bytes.resize(std::max<qint64>(file.size(), 0) + JsonText::padding);
    hugepages::preferFor(bytes.data(), bytes.size());
    for (;;) {
        const qsizetype room = bytes.size() - JsonText::padding - size;
        if (room > 0) {
            const qint64 count = file.read(bytes.data() + size, room);
            if (count < 0)
                return std::nullopt;
            if (count == 0)
                break;
            size += count;
            continue;
        }
        // The buffer is full: grow it only if there really is more.
        char more[4096];
        const qint64 count = file.read(more, sizeof more);
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        bytes.resize(bytes.size() * 2 + qsizetype(sizeof more));
        std::memcpy(bytes.data() + size, more, size_t(count));
        size += count;
    }
    bytes.resize(size); // the capacity, and with it the padding, stays
    return bytes;
}
}

ReadResult read(const QString &path, const Timestamp &readingTime)
{
    QFile file(path);
    if (!file.exists())
        return {};
    const QString trace = QStringLiteral("PromptStore::load\n  file: ") + path;
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("the prompt file cannot be opened: ") + file.errorString(), trace);
    std::optional<QByteArray> bytes = readPadded(file);
    if (!bytes)
        return failed(QStringLiteral("the prompt file cannot be read: ") + file.errorString(), trace);
    const qsizetype size = bytes->size();
    const JsonText json = JsonText::adopt(std::move(*bytes));
    promptdocument::Decoded decoded = promptdocument::decode(json, readingTime, promptdocument::Mode::KeepReadPrompts);
    if (decoded.error)
        return failed(*decoded.error, decoded.location ? trace + QStringLiteral("\n  ") + *decoded.location : trace,
                      std::move(decoded.prompts), size);
    return {ReadResult::Status::Loaded, std::move(decoded.prompts), {}, {}, size};
}

std::optional<QString> writeAtomically(const QString &path, QByteArrayView bytes)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be created").arg(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString keptAsidePath(const QString &path, const Timestamp &now)
{
    const QFileInfo info(path);
    const QString stamp = formatTimestamp(now).replace(u':', u'-');
    const QString stem = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".unreadable-") + stamp;
    QString candidate = stem + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + QStringLiteral("-%1.json").arg(n);
    return candidate;
}
}

namespace lumarquill
{
void PromptFileWriter::keepAsideBeforeNextWrite(const QString &path)
{
    const QMutexLocker locker(&m_mutex);
    m_keepAside = path;
}

void PromptFileWriter::setSizeHint(qsizetype bytes)
{
    const QMutexLocker locker(&m_mutex);
    m_sizeHint = bytes;
}

PromptFileWriter::Result PromptFileWriter::write(const std::optional<QString> &path, const QList<Prompt> &snapshot, const Timestamp &now)
{
    Result result;
    if (!path) {
        result.error = QStringLiteral("the system reports no application-support folder");
        return result;
    }

    std::optional<QString> keepAside;
    qsizetype sizeHint = 0;
    {
        const QMutexLocker locker(&m_mutex);
        keepAside = m_keepAside;
        sizeHint = m_sizeHint;
    }
    if (keepAside && *keepAside == *path && QFile::exists(*path)) {
        const QString aside = promptfile::keptAsidePath(*path, now);
        if (!QFile::rename(*path, aside)) {
            // Never overwrite what could not be read: this save is given up, and the next one tries again.
            result.keepAsideError = QStringLiteral("%1 could not be renamed to %2").arg(*path, aside);
            result.error = result.keepAsideError;
            return result;
        }
        result.keptAsideAs = aside;
    }
    if (keepAside) {
        const QMutexLocker locker(&m_mutex);
        m_keepAside.reset();
    }

    JsonWriter writer(sizeHint > 0 ? sizeHint + sizeHint / 16 + 4096 : 0);
    promptdocument::write(writer, snapshot);
    const std::string_view bytes = writer.view();
    if (std::optional<QString> error = promptfile::writeAtomically(*path, QByteArrayView(bytes.data(), qsizetype(bytes.size())))) {
        result.error = std::move(error);
        return result;
    }
    {
        const QMutexLocker locker(&m_mutex);
        m_sizeHint = qsizetype(bytes.size());
    }
    result.written = true;
    return result;
}
}
