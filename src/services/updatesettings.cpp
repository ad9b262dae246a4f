/*
 * Resolves the update settings into usable values, with a fallback when nothing usable is stored.
 * Stored values are read through storedText, which treats a blank entry as a missing one, so the
 * address, key and certificate lookups only have to pick their fallback. The built-in key comes
 * from the build configuration instead and is considered before the stored one.
 */
#include "services/updatesettings.h"

#include "buildconfig.h"
#include "platform/platform.h"
#include "services/logservice.h"

#include <QSslCertificate>

namespace lumarquill
{
namespace
{
// Callers never receive an empty string: "  " gives nullopt, and " ca.pem " gives "ca.pem".
std::optional<QString> storedText(QStringView key)
{
    const std::optional<QString> stored = Platform::instance().settings().value(key.toString());
    if (!stored || stored->trimmed().isEmpty())
        return std::nullopt;
    return stored->trimmed();
}
}

QString UpdateSettings::defaultDownloadAddress()
{
#ifdef Q_OS_WIN
    return QStringLiteral("https://downloads.lumarquill.app/Lumarquill-win-v1.0.0.exe");
#else
    return QStringLiteral("https://downloads.lumarquill.app/Lumarquill-linux-v1.0.0.run");
#endif
}

QString UpdateSettings::downloadAddress()
{
    return storedText(downloadAddressKey).value_or(defaultDownloadAddress());
}

QString UpdateSettings::builtInPublicKey()
{
    return QString::fromUtf8(build::updatePublicKey).trimmed();
}

QString UpdateSettings::trustedPublicKey(const QString &builtInKey)
{
    if (!builtInKey.trimmed().isEmpty())
        return builtInKey.trimmed();
    return storedText(publicKeyKey).value_or(QString());
}

std::optional<QSslConfiguration> UpdateSettings::tls()
{
    const std::optional<QString> path = storedText(certificateAuthoritiesKey);
    if (!path)
        return std::nullopt;
    // FixedString takes the path literally, so a "*" or "[" in a file name is not expanded as a
    // pattern.
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(*path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (authorities.isEmpty()) {
        LogService::instance().warning(QStringLiteral("No certificate authority could be read from: ") + *path);
        return std::nullopt;
    }
    // Setting authorities ends the system's on-demand lookup, so the system's own are listed with them.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + authorities);
    return configuration;
}
}
