#!/usr/bin/env bash
# Authenticode-signs a Windows program in place with osslsigncode (SHA-256), with the certificate and private key
# LUMARQUILL_AUTHENTICODE_CERT and LUMARQUILL_AUTHENTICODE_KEY name, timestamped when
# LUMARQUILL_AUTHENTICODE_TIMESTAMP names a timestamp server. The release signs lumarquill.exe, the installer and,
# through makensis, the uninstaller the installer writes.
# Usage: authenticode.sh <file>
set -euo pipefail
file=$1
: "${LUMARQUILL_AUTHENTICODE_CERT:?}" "${LUMARQUILL_AUTHENTICODE_KEY:?}"
timestamp=()
[ -z "${LUMARQUILL_AUTHENTICODE_TIMESTAMP:-}" ] || timestamp=(-ts "$LUMARQUILL_AUTHENTICODE_TIMESTAMP")
signed=$(mktemp "$file.XXXXXX")
trap 'rm -f "$signed"' EXIT
rm -f "$signed"
if ! osslsigncode sign -certs "$LUMARQUILL_AUTHENTICODE_CERT" -key "$LUMARQUILL_AUTHENTICODE_KEY" -h sha256 \
    -n Lumarquill "${timestamp[@]}" -in "$file" -out "$signed" >/dev/null; then
    echo "authenticode.sh: osslsigncode could not sign $(basename "$file")" >&2
    exit 1
fi
mv -f "$signed" "$file"
trap - EXIT
