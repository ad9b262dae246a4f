#include "store/promptfile.h"

#include "platform/hugepages.h"
#include "store/promptdocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#include <qt_windows.h>
#endif

namespace lumarquill::promptfile
{
namespace
{
ReadResult failed(QString error, QString trace, QList<Prompt> prompts = {})
{
    return {ReadResult::Status::Failed, std::move(prompts), std::move(error), std::move(trace), {}};
}

// No limit to what is read.
constexpr qint64 unlimited = -1;

// Reads the whole file into a buffer that already has the reader's padding behind it. Reads up to the end
// whatever size the file reported, so a file that grows meanwhile (or a pipe) is still taken whole, unless it
// grows past limit (*tooLarge is set then).
std::optional<QByteArray> readPadded(QFile &file, qint64 limit, bool *tooLarge)
{
    QByteArray bytes;
    qsizetype size = 0;
    const qint64 reported = std::max<qint64>(file.size(), 0);
    if (limit >= 0 && reported > limit) {
        *tooLarge = true;
        return std::nullopt;
    }
    bytes.resize(reported + JsonText::padding);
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
        if (limit >= 0 && size + count > limit) {
            *tooLarge = true;
            return std::nullopt;
        }
        qsizetype grown = bytes.size() * 2 + qsizetype(sizeof more);
        if (limit >= 0)
            grown = std::min<qsizetype>(grown, limit + JsonText::padding);
        bytes.resize(grown);
        std::memcpy(bytes.data() + size, more, size_t(count));
        size += count;
    }
    bytes.resize(size); // the capacity, and with it the padding, stays
    return bytes;
}

// The file's bytes (with the reader's padding behind them) and the fingerprint of exactly these bytes.
struct Raw {
    std::optional<QByteArray> bytes;
    FileFingerprint fingerprint;
    QString error;
    bool tooLarge = false;
};

QString tooLargeError(qint64 limit)
{
    return QStringLiteral("the file is larger than %1 MiB, more than any library this program is built for").arg(limit >> 20);
}

Raw readRaw(const QString &path, qint64 limit = unlimited)
{
    Raw raw;
    // Taken before reading: whatever the file held after this moment may differ from what was read.
    const qint64 started = fingerprint::nowNs();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        raw.error = QStringLiteral("the prompt file cannot be opened: ") + file.errorString();
        raw.fingerprint = fingerprint::status(path);
        return raw;
    }
    raw.bytes = readPadded(file, limit, &raw.tooLarge);
    raw.fingerprint = fingerprint::status(file);
    if (!raw.bytes) {
        raw.error = raw.tooLarge ? tooLargeError(limit) : QStringLiteral("the prompt file cannot be read: ") + file.errorString();
        return raw;
    }
    if (raw.fingerprint.size >= 0)
        raw.fingerprint.size = raw.bytes->size();
    raw.fingerprint.hash = fingerprint::hash(*raw.bytes);
    raw.fingerprint.verifiedNs = started;
    return raw;
}

// inPieces: a large file may be read in pieces side by side (see promptdocument::decodeInPieces).
ReadResult decodeRaw(Raw raw, const QString &path, const Timestamp &readingTime, qint64 limit, bool inPieces = true)
{
    const QString trace = QStringLiteral("PromptStore::load\n  file: ") + path;
    if (!raw.bytes) {
        ReadResult result = failed(raw.error, trace);
        result.fingerprint = raw.fingerprint;
        result.tooLarge = raw.tooLarge;
        return result;
    }
    JsonText json = JsonText::adopt(std::move(*raw.bytes));
    constexpr promptdocument::Mode mode = promptdocument::Mode::KeepReadPrompts;
    std::optional<promptdocument::Decoded> read
        = inPieces ? promptdocument::decodeInPieces(std::move(json), readingTime, mode) : promptdocument::decode(json, readingTime, mode);
    // A fault in a large file is told from one reading of it as a whole; the pieces have given their bytes back,
    // so the file is read again for it.
    if (!read)
        return decodeRaw(readRaw(path, limit), path, readingTime, limit, false);
    promptdocument::Decoded &decoded = *read;
    ReadResult result = decoded.error
        ? failed(*decoded.error, decoded.location ? trace + QStringLiteral("\n  ") + *decoded.location : trace, std::move(decoded.prompts))
        : ReadResult{ReadResult::Status::Loaded, std::move(decoded.prompts), {}, {}, {}};
    result.fingerprint = raw.fingerprint;
    return result;
}

// The file at path is not read, for that reason.
ReadResult notRead(const QString &path, const QString &reason)
{
    ReadResult result = failed(reason, QStringLiteral("PromptStore::load\n  file: ") + path);
    result.fingerprint = fingerprint::status(path);
    return result;
}

// A file too large for the memory there is (a sparse file of many gigabytes, say) cannot be read: that is told
// as its reading failing, as for any other unreadable file, rather than thrown at whoever waits for the read.
ReadResult notEnoughMemory(const QString &path, const std::exception &error)
{
    return notRead(path, QStringLiteral("there is not enough memory to read the file (%1)").arg(QString::fromLocal8Bit(error.what())));
}

ReadResult readLimited(const QString &path, const Timestamp &readingTime, qint64 limit)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // A copy that is no regular file is no library: a pipe would hold the read for good, a device give no end.
    if (limit >= 0 && !info.isFile())
        return notRead(path, QStringLiteral("it is not a regular file"));
    try {
        return decodeRaw(readRaw(path, limit), path, readingTime, limit);
    } catch (const std::exception &error) {
        return notEnoughMemory(path, error);
    }
}
}

ReadResult read(const QString &path, const Timestamp &readingTime)
{
    return readLimited(path, readingTime, unlimited);
}

ReadResult readCopy(const QString &path, const Timestamp &readingTime)
{
    return readLimited(path, readingTime, copySizeLimit);
}

Check check(const QString &path, const FileFingerprint &known, const Timestamp &readingTime)
{
    const FileFingerprint now = fingerprint::status(path);
    if (!now.exists)
        return known.exists ? Check{true, {}, {}} : Check{};
    // Not a regular file (a pipe or a folder in its place): reading it could wait forever, and it is no
    // library another program wrote; the write replaces it as before.
    if (now.size < 0)
        return {};
    if (now.sameStatus(known) && !known.statusAmbiguous())
        return {};
    try {
        Raw raw = readRaw(path);
        if (raw.bytes && known.exists && raw.fingerprint.size == known.size && raw.fingerprint.hash == known.hash)
            return { false, {}, raw.fingerprint };
        if (!raw.bytes) {
            if (!raw.fingerprint.exists)
                return known.exists ? Check { true, {}, {} } : Check {}; // gone between the two looks
            // It cannot be opened or read (as perhaps when it was loaded): only a different status tells of a change.
            if (raw.fingerprint.sameStatus(known))
                return {};
        }
        return { true, decodeRaw(std::move(raw), path, readingTime, unlimited), {} };
    } catch (const std::exception &error) {
        ReadResult read = notEnoughMemory(path, error);
        if (read.fingerprint.sameStatus(known))
            return {};
        return { true, std::move(read), {} };
    }
}

namespace
{
// Puts what was written to the file on the disk.
bool syncToDisk(QFileDevice &file)
{
#if defined(Q_OS_LINUX)
    return ::fdatasync(file.handle()) == 0;
#elif defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#else
    // The commit would flush the file's buffers itself, but after the last look; flushed here, it finds nothing
    // left to flush. A file system that cannot flush saves all the same, as with the commit's own flush.
    if (const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())); handle != INVALID_HANDLE_VALUE)
        FlushFileBuffers(handle);
    return true;
#endif
}
}

bool openToOthers(const QString &path)
{
#ifdef Q_OS_WIN
    // Windows keeps files private by the access lists of the user's profile, not by Unix modes; Qt reports any
    // file there as readable by everyone.
    Q_UNUSED(path);
    return false;
#else
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    return (QFileInfo(path).permissions() & others) != 0;
#endif
}

bool makePrivatePath(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink())
        return false;
    const QString parent = info.absolutePath();
    if (parent == info.absoluteFilePath() || !makePrivatePath(parent))
        return false;
    return QDir().mkdir(info.absoluteFilePath(), privateFolder) || QFileInfo(folder).isDir();
}

std::optional<QString> writeAtomically(const QString &path, const FileContent &content, const StillCurrent &stillCurrent)
{
    return writeAtomicallyWith(path, content, stillCurrent, [](QFileDevice &file, QFileDevice::Permissions permissions) {
        return file.setPermissions(permissions);
    });
}

std::optional<QString> writeAtomicallyWith(const QString &path, const FileContent &content, const StillCurrent &stillCurrent,
                                           const SetPermissions &setPermissions)
{
    const QString folder = QFileInfo(path).path();
    if (!makePrivatePath(folder))
        return QStringLiteral("the folder %1 cannot be created").arg(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Set on the temporary file, so the finished file is never readable by others, not even for a moment. A file
    // system without Unix modes (FAT, exFAT, some network shares) refuses it: the file is saved all the same, with
    // the modes that file system gives (the writer tells when it is readable by others).
    static_cast<void>(setPermissions(file, privateFile));
    std::optional<QString> error;
    const bool made = content.writeTo([&file, &error](QByteArrayView part) {
        errno = 0;
        if (file.write(part.data(), part.size()) == part.size())
            return true;
        // A write cut short (a full disk, a file-size limit) leaves no error in the device, only in errno.
        const int code = errno;
        error = file.error() != QFileDevice::NoError ? file.errorString() : QString();
        if (error->isEmpty())
            error = code != 0 ? qt_error_string(code) : QStringLiteral("the file was written only in part");
        return false;
    });
    if (!made) {
        file.cancelWriting();
        return error.value_or(QStringLiteral("the content could not be made"));
    }
    // On the disk before the last look at the file: syncing a large file takes tens of milliseconds, and a file
    // that another program puts in place meanwhile would be replaced unseen. Only the rename follows the look.
    if (!file.flush() || !syncToDisk(file)) {
        const QString failure = file.errorString();
        file.cancelWriting();
        return failure;
    }
    if (stillCurrent && !stillCurrent()) {
        file.cancelWriting();
        return changedMeanwhile.toString();
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

}

namespace lumarquill
{
PromptFileWriter::PromptFileWriter(promptfile::WriteFunction writeFile, std::function<Timestamp()> utcClock)
    : m_writeFile(writeFile ? std::move(writeFile) : promptfile::WriteFunction(&promptfile::writeAtomically))
    , m_utcClock(utcClock ? std::move(utcClock) : std::function<Timestamp()>(&Timestamp::nowUtc))
{
}

quint64 PromptFileWriter::writtenSerial() const
{
    const QMutexLocker locker(&m_mutex);
    return m_writtenSerial;
}

void PromptFileWriter::keepAsideBeforeNextWrite(const QString &path)
{
    const QMutexLocker locker(&m_mutex);
    m_keepAside = path;
}

void PromptFileWriter::backUpBeforeNextWrite(const QList<Prompt> &library, const Timestamp &at, const QString &kind)
{
    const QMutexLocker locker(&m_mutex);
    if (std::none_of(m_backups.cbegin(), m_backups.cend(), [&](const Backup &waiting) { return waiting.kind == kind; }))
        m_backups.push_back(Backup{library, at, kind});
}

void PromptFileWriter::keepBeforeMergeOnNextWrite()
{
    const QMutexLocker locker(&m_mutex);
    m_keepBeforeMerge = true;
}

void PromptFileWriter::setKnownFile(const FileFingerprint &fingerprint)
{
    const QMutexLocker locker(&m_mutex);
    m_known = fingerprint;
}

std::optional<PromptFileWriter::External> PromptFileWriter::detectChange(const QString &path, const Timestamp &now)
{
    FileFingerprint known;
    {
        const QMutexLocker locker(&m_mutex);
        known = m_known;
    }
    promptfile::Check check = promptfile::check(path, known, now);
    const QMutexLocker locker(&m_mutex);
    if (!check.changed) {
        if (check.confirmed.exists)
            m_known = check.confirmed;
        return std::nullopt;
    }
    // What was to be kept aside or kept before a merge was the version that is gone now.
    m_keepAside.reset();
    m_keepBeforeMerge = false;
    m_known = check.read.fingerprint;
    if (check.read.status == promptfile::ReadResult::Status::Missing)
        return External{std::move(check.read), m_generation};
    return External{std::move(check.read), ++m_generation};
}

std::optional<PromptFileWriter::External> PromptFileWriter::check(const QString &path, const Timestamp &now)
{
    return detectChange(path, now);
}

PromptFileWriter::External PromptFileWriter::readCurrent(const QString &path, const Timestamp &now)
{
    promptfile::ReadResult read = promptfile::read(path, now);
    const QMutexLocker locker(&m_mutex);
    m_known = read.fingerprint;
    return External{std::move(read), m_generation};
}

bool PromptFileWriter::takeInChange(const QString &path, const Timestamp &now, Result &result)
{
    std::optional<External> external = detectChange(path, now);
    if (!external)
        return false;
    if (external->read.status == promptfile::ReadResult::Status::Missing) {
        // Removed by another program: the library in memory is all there is, so it is written back.
        result.rewroteRemovedFile = true;
        return false;
    }
    result.superseded = true;
    result.external = std::move(external);
    return true;
}

PromptFileWriter::Result PromptFileWriter::write(const std::optional<QString> &path, const QList<Prompt> &snapshot, quint64 serial,
                                                quint64 basedOn, const Timestamp &now)
{
    Result result;
    if (!path) {
        result.error = QStringLiteral("the system reports no application-support folder");
        return result;
    }

    {
        const QMutexLocker locker(&m_mutex);
        if (basedOn < m_generation) {
            // The store has not taken in the newest version of the file yet; it saves again once it has.
            result.superseded = true;
            return result;
        }
    }
    if (takeInChange(*path, now, result))
        return result;

    std::optional<QString> keepAside;
    bool keepBeforeMerge = false;
    {
        const QMutexLocker locker(&m_mutex);
        keepAside = m_keepAside;
        keepBeforeMerge = m_keepBeforeMerge;
    }
    if (keepAside && *keepAside == *path && QFile::exists(*path)) {
        const QString aside = promptfile::historyPath(*path, QStringLiteral("unreadable"), m_utcClock());
        if (std::optional<QString> error = promptfile::keepAside(*path, aside)) {
            // Never overwrite what could not be read: this save is given up, and the next one tries again.
            result.keepAsideError = std::move(error);
            result.error = result.keepAsideError;
            return result;
        }
        const QMutexLocker locker(&m_mutex);
        m_keptAsideUnreported = aside;
    }
    if (keepAside) {
        const QMutexLocker locker(&m_mutex);
        m_keepAside.reset();
    }
    if (keepBeforeMerge && QFile::exists(*path)) {
        // The file as the other program left it stays beside the merged one.
        const QString aside = promptfile::historyPath(*path, QStringLiteral("before-merge"), m_utcClock());
        if (std::optional<QString> error = promptfile::keepAside(*path, aside)) {
            result.error = QStringLiteral("the prompt file before the merge could not be kept: %1").arg(*error);
            return result;
        }
        promptfile::pruneCopies(*path, QStringLiteral("before-merge"), mergeBackups, aside);
        result.keptBeforeMergeAs = aside;
        const QMutexLocker locker(&m_mutex);
        m_keepBeforeMerge = false;
    }

    for (;;) {
        std::optional<Backup> backup;
        {
            const QMutexLocker locker(&m_mutex);
            if (!m_backups.empty())
                backup = m_backups.front();
        }
        if (!backup)
            break;
        // The library an import, a restore or a merge replaced goes beside the file before the file changes;
        // until it is there, the file keeps that library and nothing is written.
        struct Kept {
            QString what;
            int keep;
            std::optional<QString> &reported;
        };
        const Kept kept = backup->kind == u"before-import" ? Kept { QStringLiteral("import"), importBackups, result.backedUpAs }
            : backup->kind == u"before-merge"              ? Kept { QStringLiteral("merge"), mergeBackups, result.keptLibraryBeforeMergeAs }
                                                           : Kept { QStringLiteral("restore"), restoreBackups, result.keptBeforeRestoreAs };
        const QString backupPath = promptfile::historyPath(*path, backup->kind, backup->at);
        // Made a few megabytes at a time as it is written, as the file itself below.
        const QList<Prompt> &library = backup->library;
        const promptfile::FileContent content(
            [&library](const promptfile::FileContent::Sink &sink) { return promptdocument::writeInParts(library, sink); });
        if (std::optional<QString> error = m_writeFile(backupPath, content, {})) {
            result.error = QStringLiteral("the library before the %1 could not be kept as %2: %3").arg(kept.what, backupPath, *error);
            return result;
        }
        promptfile::pruneCopies(*path, backup->kind, kept.keep, backupPath);
        kept.reported = backupPath;
        const QMutexLocker locker(&m_mutex);
        m_backups.erase(m_backups.begin());
    }

    // The document is made a few megabytes at a time as it is written, and hashed on the way.
    qsizetype writtenSize = 0;
    fingerprint::Hasher hasher;
    const promptfile::FileContent written([&snapshot, &writtenSize, &hasher](const promptfile::FileContent::Sink &sink) {
        writtenSize = 0;
        hasher = {};
        return promptdocument::writeInParts(snapshot, [&](QByteArrayView part) {
            writtenSize += part.size();
            hasher.add(part);
            return sink(part);
        });
    });
    qint64 writeStarted = 0;
    std::optional<QString> error;
    for (int attempt = 1;; ++attempt) {
        FileFingerprint expected;
        {
            const QMutexLocker locker(&m_mutex);
            expected = m_known;
        }
        // A large library takes a while to write: another program that replaces the file meanwhile is
        // noticed just before the finished write would replace its file.
        const QString target = *path;
        writeStarted = fingerprint::nowNs();
        error = m_writeFile(target, written, [target, expected] { return fingerprint::status(target).sameStatus(expected); });
        if (!error || *error != promptfile::changedMeanwhile || attempt == 3)
            break;
        if (takeInChange(*path, now, result))
            return result;
    }
    // What is on disk now is this write's, unless another program got in right after it: then the status
    // differs from these bytes and the next check compares the content.
    FileFingerprint known = fingerprint::status(*path);
    const QMutexLocker locker(&m_mutex);
    if (error) {
        result.error = error;
        result.keptAsideUnsaved = m_keptAsideUnreported;
        return result;
    }
    if (known.size != writtenSize) {
        known.modifiedNs = 0;
        known.size = writtenSize;
    }
    known.exists = true;
    result.openToOthers = promptfile::openToOthers(*path);
    known.hash = hasher.result();
    known.verifiedNs = writeStarted;
    m_known = known;
    m_writtenSerial = std::max(m_writtenSerial, serial);
    result.keptAsideAs = std::exchange(m_keptAsideUnreported, std::nullopt);
    result.written = true;
    return result;
}
}
