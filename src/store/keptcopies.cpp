#include "store/keptcopies.h"
#include "platform/privatefiles.h"
#include "store/promptfile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace lumarquill::promptfile
{
namespace
{
constexpr QFile::Permissions privateCopy = QFile::ReadOwner | QFile::WriteOwner;

QString prefixOf(const QString &path, const QString &kind)
{
    return QFileInfo(path).completeBaseName() + u'.' + kind + u'-';
}

qint64 utcMicroseconds(const Timestamp &moment)
{
    return moment.toUtc().wallMicroseconds();
}
}

std::optional<QString> keepAside(const QString &path, const QString &aside)
{
    const QFileInfo info(path);
    QString source = path;
    if (info.isSymLink()) {
        source = info.canonicalFilePath();
        if (source.isEmpty())
            return QStringLiteral("%1 is a link to %2, which cannot be found").arg(path, info.symLinkTarget());
    }
    // A second name for the same file first: the file stays in place until a complete new one replaces it, so
    // there is no moment at which neither is there. A copy where links are not possible.
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(aside).constData()) == 0) {
        // The same file under two names: made private under both, the old name is replaced soon anyway.
        QFile::setPermissions(aside, privateCopy);
        return std::nullopt;
    }
#endif
    if (!QFile::copy(source, aside))
        return QStringLiteral("%1 could not be kept as %2").arg(path, aside);
    QFile::setPermissions(aside, privateCopy);
    return std::nullopt;
}

namespace
{
QString pathIn(const QString &folder, const QString &path, const QString &kind, const Timestamp &moment)
{
    const QString stamp = formatTimestamp(moment.toUtc()).replace(u':', u'-');
    const QString stem = folder + u'/' + prefixOf(path, kind) + stamp;
    QString candidate = stem + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = stem + QStringLiteral("-%1.json").arg(n);
    return candidate;
}

// The folders copies are looked for in: the history folder first, then beside the file.
QStringList copyFolders(const QString &path)
{
    return {historyFolder(path), QFileInfo(path).path()};
}
}

QString historyFolder(const QString &path)
{
    return QFileInfo(path).path() + QStringLiteral("/history");
}

QString besidePath(const QString &path, const QString &kind, const Timestamp &moment)
{
    return pathIn(QFileInfo(path).path(), path, kind, moment);
}

QString historyPath(const QString &path, const QString &kind, const Timestamp &moment)
{
    const QString folder = historyFolder(path);
    // A failure shows in the write of the copy that follows. One a sync client made is narrowed too.
    if (makePrivatePath(folder))
        privatefiles::restrict(folder);
    return pathIn(folder, path, kind, moment);
}

bool moveIntoHistory(const QString &from, const QString &to)
{
    if (!QFile::rename(from, to))
        return false;
    // A sync client's file keeps the mode the client gave it (0644, often) through the move.
    privatefiles::restrict(to);
    return true;
}

void makeHistoryPrivate(const QString &path)
{
    const QString folder = historyFolder(path);
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return;
    privatefiles::restrict(folder);
    // Copies a sync client brought from another machine come with the modes it gave them.
    for (const QString &file : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        privatefiles::restrict(folder + u'/' + file);
}

void adoptCopiesBeside(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = historyFolder(path);
    for (const QStringView kind : libraryCopyKinds) {
        const QString kindText = kind.toString();
        const QStringList files = QDir(info.path()).entryList({prefixOf(path, kindText) + QStringLiteral("*.json")}, QDir::Files);
        for (const QString &file : files) {
            if (!readCopyName(path, kindText, file) || !makePrivatePath(folder))
                continue;
            // Never over a copy of the same name: the one beside stays then, and is still listed there.
            const QString target = folder + u'/' + file;
            if (!QFileInfo::exists(target))
                static_cast<void>(moveIntoHistory(info.path() + u'/' + file, target));
        }
    }
}

std::vector<KeptCopy> listKeptCopies(const QString &path)
{
    std::vector<KeptCopy> copies;
    for (const QString &folder : copyFolders(path)) {
        const QDir dir(folder);
        for (const QStringView kind : libraryCopyKinds) {
            const QString kindText = kind.toString();
            const QFileInfoList files = dir.entryInfoList({prefixOf(path, kindText) + QStringLiteral("*.json")}, QDir::Files);
            for (const QFileInfo &file : files) {
                if (const std::optional<CopyName> name = readCopyName(path, kindText, file.fileName()))
                    copies.push_back({file.absoluteFilePath(), kindText, name->utcMicroseconds, file.size()});
            }
        }
    }
    std::stable_sort(copies.begin(), copies.end(), [](const KeptCopy &a, const KeptCopy &b) { return a.utcMicroseconds > b.utcMicroseconds; });
    return copies;
}

std::optional<CopyName> readCopyName(const QString &path, const QString &kind, const QString &fileName)
{
    const QString prefix = prefixOf(path, kind);
    if (!fileName.startsWith(prefix))
        return std::nullopt;
    // The time stamp text with "-" for ":", "Z" when in UTC, then a number for a second copy of one moment.
    static const QRegularExpression name(QStringLiteral("^([+-]?\\d{4,6}-\\d\\d-\\d\\dT\\d\\d)-(\\d\\d)-(\\d\\d(?:\\.\\d{1,6})?)(Z?)(?:-(\\d+))?\\.json$"));
    const QRegularExpressionMatch match = name.match(QStringView(fileName).mid(prefix.size()));
    if (!match.hasMatch())
        return std::nullopt;
    const QString text = match.captured(1) + u':' + match.captured(2) + u':' + match.captured(3) + match.captured(4);
    const std::optional<Timestamp> moment = parseTimestamp(text);
    if (!moment)
        return std::nullopt;
    return CopyName{utcMicroseconds(*moment), match.captured(5).isEmpty() ? 1 : match.captured(5).toInt()};
}

void pruneCopies(const QString &path, const QString &kind, int keep, const QString &justMade)
{
    struct Copy {
        CopyName name;
        QString file;
    };
    std::vector<Copy> copies;
    const QString kept = justMade.isEmpty() ? QString() : QFileInfo(justMade).absoluteFilePath();
    bool keptFound = false;
    for (const QString &folder : copyFolders(path)) {
        const QStringList files = QDir(folder).entryList({prefixOf(path, kind) + QStringLiteral("*.json")}, QDir::Files);
        for (const QString &file : files) {
            const QString filePath = QFileInfo(folder + u'/' + file).absoluteFilePath();
            if (filePath == kept) {
                keptFound = true;
                continue;
            }
            if (const std::optional<CopyName> name = readCopyName(path, kind, file))
                copies.push_back({*name, filePath});
        }
    }
    // Newest first: by the moment in the name, then by the number a second copy of the same moment got.
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        return a.name.utcMicroseconds != b.name.utcMicroseconds ? a.name.utcMicroseconds > b.name.utcMicroseconds
                                                                : a.name.number > b.name.number;
    });
    const size_t others = size_t(std::max(keep - (keptFound ? 1 : 0), 0));
    for (size_t i = others; i < copies.size(); ++i)
        QFile::remove(copies[i].file);
}
}
