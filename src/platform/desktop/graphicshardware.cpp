/*
 * Picks a probe by Qt's platform name: on Wayland it tries to open a DRM render node, on xcb it
 * asks the X server, over Qt's own connection, for its direct-rendering extensions.
 * LIBGL_ALWAYS_SOFTWARE settles either case before the probe runs, and other platforms get an
 * empty answer instead of a guess.
 */
#include "graphicshardware.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lumarquill
{
namespace
{
bool offersAnyExtension(xcb_connection_t *connection, const std::array<const char *, 3> &names)
{
    // All questions go out before the first answer is read: one round trip.
    std::array<xcb_query_extension_cookie_t, 3> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_query_extension(connection, std::uint16_t(std::strlen(names[i])), names[i]);
    bool offered = false;
    for (const xcb_query_extension_cookie_t cookie : cookies) {
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookie, nullptr);
        // A null reply (the query failed) counts as not offered. The loop goes on after a hit, so
        // that every cookie's reply is fetched and freed.
        offered = offered || (reply && reply->present);
        std::free(reply);
    }
    return offered;
}
}

bool waylandDrawsOpenGlInHardware(const QString &deviceFolder)
{
    if (qEnvironmentVariableIntValue("LIBGL_ALWAYS_SOFTWARE") != 0)
        return false;
    // A node that exists but may not be opened (no access to the video group) is no help to Mesa either.
    const QStringList nodes = QDir(deviceFolder).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files);
    for (const QString &node : nodes) {
        QFile device(deviceFolder + u'/' + node);
        // ExistingOnly keeps ReadWrite from creating a plain file if the node vanishes after the
        // listing. The QFile closes the device when it leaves the scope.
        if (device.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly))
            return true;
    }
    return false;
}

std::optional<bool> displayDrawsOpenGlInHardware()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QStringLiteral("wayland")))
        return waylandDrawsOpenGlInHardware(QStringLiteral("/dev/dri"));
    if (platform != QStringLiteral("xcb"))
        return std::nullopt;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return std::nullopt;
    if (qEnvironmentVariableIntValue("LIBGL_ALWAYS_SOFTWARE") != 0)
        return false;
    return offersAnyExtension(x11->connection(), {"DRI3", "DRI2", "NV-GLX"});
}
}
