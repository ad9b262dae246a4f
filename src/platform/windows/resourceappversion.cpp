/*
 * Takes the application's version from the ProductVersion text in the running executable's own
 * version resource. ownProductVersion finds the executable, loads its resource and picks the text;
 * if any of that fails, current falls back to the built-in version.
 */
#include "platform/appversion.h"

#include <QByteArray>

#include <qt_windows.h>

#include <winver.h>

#include <optional>
#include <vector>

namespace lumarquill
{
namespace
{
std::optional<QString> ownProductVersion()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return std::nullopt;
        // A path that does not fit is cut off and the returned length equals the buffer size, so
        // 260 of 260 means retry with 520.
        if (length < path.size())
            break;
        path.resize(path.size() * 2);
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
    if (size == 0)
        return std::nullopt;
    QByteArray block(int(size), Qt::Uninitialized);
    if (!GetFileVersionInfoW(path.data(), 0, size, block.data()))
        return std::nullopt;

    // The first translation the resource lists names the block its texts are in.
    struct Translation {
        WORD language;
        WORD codePage;
    };
    // VerQueryValueW sets pointers into block rather than copying, so block must outlive them.
    Translation *translations = nullptr;
    UINT translationsSize = 0;
    if (!VerQueryValueW(block.constData(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations), &translationsSize)
        || translationsSize < sizeof(Translation))
        return std::nullopt;
    // Both numbers are padded to four hex digits: language 0x0409 with code page 0x04b0 gives
    // \StringFileInfo\040904b0\ProductVersion.
    const QString key = QStringLiteral("\\StringFileInfo\\%1%2\\ProductVersion")
                            .arg(translations->language, 4, 16, QLatin1Char('0'))
                            .arg(translations->codePage, 4, 16, QLatin1Char('0'));
    wchar_t *text = nullptr;
    UINT textLength = 0;
    if (!VerQueryValueW(block.constData(), reinterpret_cast<const wchar_t *>(key.utf16()), reinterpret_cast<void **>(&text), &textLength)
        || textLength == 0)
        return std::nullopt;
    // The length counts the closing zero.
    QString version = QString::fromWCharArray(text, int(textLength));
    while (version.endsWith(QChar(0)))
        version.chop(1);
    if (version.isEmpty())
        return std::nullopt;
    return version;
}
}

AppVersionInfo ResourceAppVersion::current() const
{
    // Read once per process; a failed read is remembered too.
    static const std::optional<QString> fromResource = ownProductVersion();
    if (!fromResource)
        return BuiltInAppVersion::current();
    return AppVersionInfo::fromProductVersion(*fromResource);
}
}
