#include "store/keptcopies.h"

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

QString besidePath(const QString &path, const QString &kind, const Timestamp &moment)
{
    const QString stamp = formatTimestamp(moment.toUtc()).replace(u':', u'-');
    const QString stem = QFileInfo(path).path() + u'/' + prefixOf(path, kind) + stamp;
    QString candidate = stem + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = stem + QStringLiteral("-%1.json").arg(n);
    return candidate;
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
    const QFileInfo info(path);
    struct Copy {
        CopyName name;
        QString file;
    };
    std::vector<Copy> copies;
    const QString kept = justMade.isEmpty() ? QString() : QFileInfo(justMade).fileName();
    bool keptFound = false;
    const QStringList files = QDir(info.path()).entryList({prefixOf(path, kind) + QStringLiteral("*.json")}, QDir::Files);
    for (const QString &file : files) {
        if (file == kept) {
            keptFound = true;
            continue;
        }
        if (const std::optional<CopyName> name = readCopyName(path, kind, file))
            copies.push_back({*name, file});
    }
    // Newest first: by the moment in the name, then by the number a second copy of the same moment got.
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        return a.name.utcMicroseconds != b.name.utcMicroseconds ? a.name.utcMicroseconds > b.name.utcMicroseconds
                                                                : a.name.number > b.name.number;
    });
    const size_t others = size_t(std::max(keep - (keptFound ? 1 : 0), 0));
    for (size_t i = others; i < copies.size(); ++i)
        QFile::remove(info.path() + u'/' + copies[i].file);
}
}
