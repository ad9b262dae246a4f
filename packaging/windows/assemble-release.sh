#!/usr/bin/env bash
# Makes a Windows build of Lumarquill into its release file, in <out dir>: Lumarquill-win-v<version>.exe, the
# installer the updater downloads and starts. When LUMARQUILL_AUTHENTICODE_CERT and LUMARQUILL_AUTHENTICODE_KEY
# name a certificate and its private key, lumarquill.exe and the installer carry an Authenticode signature made
# with osslsigncode (timestamped when LUMARQUILL_AUTHENTICODE_TIMESTAMP names a server); when
# LUMARQUILL_SIGNING_KEY names a minisign secret key (its password, if any, on standard input), <file>.minisig
# is written beside the installer. scripts/release runs it after the build.
# Usage: assemble-release.sh <windows build dir> <version> <out dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/../.." && pwd)
. "$here/../signing.sh"
build=$1 version=$2 out=$3
die() {
    echo "assemble-release.sh: $*" >&2
    exit 1
}
key=${LUMARQUILL_SIGNING_KEY:-}
password=""
if [ -n "$key" ]; then
    [ -r "$key" ] || die "LUMARQUILL_SIGNING_KEY names '$key', which cannot be read"
    IFS= read -r password || true
fi
certificate=${LUMARQUILL_AUTHENTICODE_CERT:-}
certificate_key=${LUMARQUILL_AUTHENTICODE_KEY:-}

bash "$checkout/scripts/windows/layout" "$build" >/dev/null
runnable=$build/Lumarquill
# The version resource holds the product version, as --version prints it.
reported=$(strings -el "$runnable/lumarquill.exe" | grep -A1 -x 'ProductVersion' | tail -n 1)
[[ $reported == "$version+"* ]] || die "the Windows build is version '$reported', not $version"

authenticode() { "$here/authenticode.sh" "$1" || die "could not Authenticode-sign $(basename "$1")"; }
# The uninstaller, which the installer writes, is signed as makensis makes it.
if [ -n "$certificate" ]; then
    export LUMARQUILL_AUTHENTICODE_CERT LUMARQUILL_AUTHENTICODE_KEY
    export LUMARQUILL_INSTALLER_SIGN="$here/authenticode.sh"
fi
[ -z "$certificate" ] || authenticode "$runnable/lumarquill.exe"

# The names the build gives the program: its application id (the Start menu's AppUserModelID and the Installed
# apps key) and its company (the publisher shown there).
project_name() { grep -o "set($1 \"[^\"]*\")" "$checkout/CMakeLists.txt" | cut -d'"' -f2; }
app_id=$(project_name LUMARQUILL_APP_ID)
publisher=$(project_name LUMARQUILL_COMPANY_NAME)
[ -n "$app_id" ] && [ -n "$publisher" ] || die "CMakeLists.txt names no application id or company"
installer=Lumarquill-win-v$version.exe
mkdir -p "$out"
"$here/make-installer.sh" "$runnable" "$version" "$app_id" "$publisher" "$build/src/generated/lumarquill.ico" \
    "$out/$installer"
[ -z "$certificate" ] || authenticode "$out/$installer"

if [ -n "$key" ]; then
    minisign_published_file "$out" "$installer" "$key" "$password" || die "the release is not signed"
fi
