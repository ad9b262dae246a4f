#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QStringView>

#include <optional>

namespace lumarquill
{
// Where updates come from and whose signature they must carry. Both are read from the settings store at every
// use, so a changed value applies to the next check without a restart.
class UpdateSettings
{
public:
    // The address of the newest installer; its file name carries the release's version.
    static constexpr QStringView downloadAddressKey = u"update.downloadAddress";
    // The minisign public key installers must be signed with (outside Windows). Used only by a build that carries
    // no key of its own: a key built in cannot be replaced by anyone who can write the settings file.
    static constexpr QStringView publicKeyKey = u"update.publicKey";
    // A PEM file of certificate authorities trusted for update downloads besides the system's: a company's own
    // update mirror behind its own authority. The installer's signature is checked all the same.
    static constexpr QStringView certificateAuthoritiesKey = u"update.certificateAuthorities";

    // https://downloads.lumarquill.app/ + "Lumarquill-win-v1.0.0.exe" on Windows, "Lumarquill-linux-v1.0.0.run" elsewhere.
    [[nodiscard]] static QString defaultDownloadAddress();
    // The stored address, or the default when none (or only blanks) is stored.
    [[nodiscard]] static QString downloadAddress();
    // The key built in with LUMARQUILL_UPDATE_PUBLIC_KEY; empty when the build has none.
    [[nodiscard]] static QString builtInPublicKey();
    // builtInKey when it is not blank, else the stored key; empty when neither exists.
    [[nodiscard]] static QString trustedPublicKey(const QString &builtInKey = builtInPublicKey());
    // The system's authorities plus those of the stored file; nothing (the system's alone) when no file is
    // stored, or when it holds no certificate, which is logged.
    [[nodiscard]] static std::optional<QSslConfiguration> tls();
};
}
