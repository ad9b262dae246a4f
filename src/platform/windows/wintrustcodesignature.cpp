/*
 * Decides whether an installer file may be accepted: Windows must find its signature valid, and
 * the signer must match the pinned publisher. verifyCodeSignature returns nothing on acceptance
 * and otherwise a text saying why not. The signer is read from the state that the first
 * WinVerifyTrust call leaves open, so signerOf has to run before the second call closes it.
 */
#include "platform/codesignature.h"

#include <QDir>

#include <qt_windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace lumarquill
{
namespace
{
// The certificate that signed the file, from the state WinVerifyTrust kept.
std::optional<CodeSigner> signerOf(HANDLE state)
{
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(state);
    if (!provider)
        return std::nullopt;
    // Index 0 with FALSE picks the first signer itself, not a countersigner such as a timestamp.
    CRYPT_PROVIDER_SGNR *signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (!signer)
        return std::nullopt;
    // The chain starts at the signing certificate, so index 0 is the signer's and not an issuer's.
    CRYPT_PROVIDER_CERT *certificate = WTHelperGetProvCertFromChain(signer, 0);
    if (!certificate || !certificate->pCert)
        return std::nullopt;
    const PCCERT_CONTEXT context = certificate->pCert;

    CodeSigner identity;
    wchar_t name[512] = {};
    // The count includes the closing zero, so 1 means no common name was found and the field stays
    // empty.
    if (CertGetNameStringW(context, CERT_NAME_ATTR_TYPE, 0, const_cast<char *>(szOID_COMMON_NAME), name, 512) > 1)
        identity.commonName = QString::fromWCharArray(name);
    BYTE hash[20] = {};
    DWORD hashSize = sizeof(hash);
    // The 20 bytes become 40 lower-case hex digits.
    if (CertGetCertificateContextProperty(context, CERT_SHA1_HASH_PROP_ID, hash, &hashSize))
        identity.thumbprint = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(hash), int(hashSize)).toHex());
    return identity;
}

QString failureText(LONG status)
{
    switch (status) {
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
        // An untrusted root, for example, shows as 0x800b0109.
        return QStringLiteral("The installer's signature could not be verified (0x%1)")
            .arg(static_cast<quint32>(status), 8, 16, QLatin1Char('0'));
    }
}
}

std::optional<QString> verifyCodeSignature(const QString &path, const QString &pinnedPublisher)
{
    // fileInfo keeps only a pointer to this text, so it must live until the closing call.
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();

    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    // Revocation is checked for the whole chain; the provider flag below leaves out the root.
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_SAFER_FLAG | WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;

    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    std::optional<QString> verdict;
    if (status != ERROR_SUCCESS) {
        verdict = failureText(status);
    } else {
        // Any valid signature passes WinVerifyTrust; only the pinned publisher's is ours.
        const std::optional<CodeSigner> signer = signerOf(data.hWVTStateData);
        // A valid signature whose signer cannot be read is still refused, since an empty verdict
        // would mean acceptance.
        if (!signer)
            verdict = QStringLiteral("The installer's signer could not be read");
        else if (!signerIsPublisher(*signer, pinnedPublisher))
            verdict = QStringLiteral("The installer is signed by \"%1\", not by the publisher this build trusts").arg(signer->commonName);
    }

    // Release what the check kept open, whatever it decided.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return verdict;
}
}
