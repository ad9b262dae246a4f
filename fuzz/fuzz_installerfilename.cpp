// Arbitrary text as the address of a downloaded installer, read both as the user's text and as encoded bytes.
// Checks: the name is never empty, ".", "..", nor holds a separator, drive colon or control character, nor
// ends in a dot or space; joined to a folder it stays a direct child of that folder.
#include "fuzzcheck.h"
#include "services/installerfilename.h"

#include <QDir>
#include <QFileInfo>

using namespace lumarquill;
using fuzzcheck::check;

namespace
{
void checkName(const QUrl &address)
{
    const QString name = installerFileName(address);
    check(!name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral(".."), "an empty or relative name");
    for (const QChar c : name) {
        check(!QStringLiteral("/\\:*?\"<>|").contains(c), "a separator or reserved character in the name");
        check(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format, "a control character in the name");
    }
    check(!name.endsWith(u'.') && !name.back().isSpace() && !name.front().isSpace(), "a name with trailing dots or spaces");
    const QString folder = QStringLiteral("/downloads/Lumarquill");
    // Compared as absolute paths: on Windows they gain the current drive.
    check(QFileInfo(QDir(folder).filePath(name)).absolutePath() == QFileInfo(folder).absoluteFilePath(), "the name leaves its folder");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkName(QUrl(QString::fromUtf8(bytes)));
    checkName(QUrl::fromEncoded(bytes));
    return 0;
}
