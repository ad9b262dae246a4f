#include "clipboard.h"

#include <QtEndian>

namespace lumarquill
{
namespace
{
// How Qt names a registered Windows clipboard format it has no MIME type for.
QString windowsFormat(QLatin1StringView name)
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(name);
}

// A DWORD format that says no: CanIncludeInClipboardHistory, CanUploadToCloudClipboard set to 0.
bool saysNo(const QMimeData &data, QLatin1StringView name)
{
    const QString format = windowsFormat(name);
    if (!data.hasFormat(format))
        return false;
    const QByteArray value = data.data(format);
    return value.size() < 4 || qFromLittleEndian<quint32>(value.constData()) == 0;
}
}

bool isMarkedSecret(const QMimeData &data)
{
    // Whatever its value: only "secret" is defined, and an unknown one is no reason to keep a password.
    if (data.hasFormat(QStringLiteral("x-kde-passwordManagerHint")))
        return true;
    // Present at all, whatever it holds (often nothing).
    if (data.hasFormat(windowsFormat(QLatin1StringView("ExcludeClipboardContentFromMonitorProcessing"))))
        return true;
    return saysNo(data, QLatin1StringView("CanIncludeInClipboardHistory")) || saysNo(data, QLatin1StringView("CanUploadToCloudClipboard"));
}
}
