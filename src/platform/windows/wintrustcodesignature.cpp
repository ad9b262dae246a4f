/*
 * Asks Windows, without any dialog, whether it accepts a file's signature. An absent result means
 * it does; otherwise the text gives the reason for refusal.
 */
#include "platform/codesignature.h"

#include <QDir>

#include <qt_windows.h>

#include <softpub.h>
#include <wintrust.h>

namespace lumarquill
{
std::optional<QString> verifyCodeSignature(const QString &path)
{
    // Must outlive both WinVerifyTrust calls, since fileInfo keeps a pointer into this string.
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();

    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // The verify action leaves its state in data, so the same structure has to go to the closing
    // call.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_SAFER_FLAG | WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;

    // The status is kept apart because the closing call returns one of its own, which is ignored.
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    // Release what the check kept open, whatever it decided.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    switch (status) {
    case ERROR_SUCCESS:
        return std::nullopt;
    case TRUST_E_NOSIGNATURE:
        return QStringLiteral("The installer is not signed");
    case TRUST_E_EXPLICIT_DISTRUST:
        return QStringLiteral("The installer's signer is explicitly distrusted");
    case TRUST_E_SUBJECT_NOT_TRUSTED:
        return QStringLiteral("The installer's signature is not trusted");
    case TRUST_E_BAD_DIGEST:
        return QStringLiteral("The installer was changed after it was signed");
    case CRYPT_E_SECURITY_SETTINGS:
        return QStringLiteral("The installer's signature is refused by the system's security settings");
    default:
        // The cast to unsigned avoids a minus sign for failure codes, and the padding gives eight
        // digits: 0x800B0101 appears as 0x800b0101.
        return QStringLiteral("The installer's signature could not be verified (0x%1)")
            .arg(static_cast<quint32>(status), 8, 16, QLatin1Char('0'));
    }
}
}
