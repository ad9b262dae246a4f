#include "store/conflictcopies.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <array>

namespace lumarquill::promptfile
{
namespace
{
struct NameRule {
    const char16_t *syncClient;
    const char16_t *clientName;
    // After the file's base name; the device, when there is one, is the capture named "device". Ends with the
    // file's suffix, which follows.
    const char16_t *pattern;
};

// The one table of recognised names.
constexpr std::array<NameRule, 4> rules { {
    { u"syncthing", u"Syncthing", uR"(\.sync-conflict-\d{8}-\d{6}-(?<device>[A-Z0-9]{7}))" },
    { u"nextcloud", u"Nextcloud", uR"( \(conflicted copy (?:(?<device>[^()]+) )?\d{4}-\d\d-\d\d \d{6}\))" },
    { u"owncloud", u"ownCloud", uR"(_conflict-\d{8}-\d{6})" },
    { u"dropbox", u"Dropbox", uR"( \((?<device>[^()]+)['’]s conflicted copy \d{4}-\d\d-\d\d(?: \(\d+\))?\))" },
} };
}

std::optional<ConflictCopy> recogniseConflictCopy(const QString &path, const QString &fileName)
{
    const QFileInfo file(path);
    const QString base = QRegularExpression::escape(file.completeBaseName());
    const QString suffix = file.suffix().isEmpty() ? QString() : QStringLiteral("\\.") + QRegularExpression::escape(file.suffix());
    for (const NameRule &rule : rules) {
        const QRegularExpression name(u'^' + base + QString::fromUtf16(rule.pattern) + suffix + u'$');
        const QRegularExpressionMatch match = name.match(fileName);
        if (match.hasMatch())
            return ConflictCopy { QString::fromUtf16(rule.syncClient), QString::fromUtf16(rule.clientName), match.captured(u"device") };
    }
    return std::nullopt;
}
}
