#pragma once

#include <QString>
#include <QStringView>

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

    // https://downloads.lumarquill.app/ + "Lumarquill-win-v1.0.0.exe" on Windows, "Lumarquill-linux-v1.0.0.run" elsewhere.
    [[nodiscard]] static QString defaultDownloadAddress();
    // The stored address, or the default when none (or only blanks) is stored.
    [[nodiscard]] static QString downloadAddress();
    // The key built in with LUMARQUILL_UPDATE_PUBLIC_KEY; empty when the build has none.
    [[nodiscard]] static QString builtInPublicKey();
    // builtInKey when it is not blank, else the stored key; empty when neither exists.
    [[nodiscard]] static QString trustedPublicKey(const QString &builtInKey = builtInPublicKey());
};
}
