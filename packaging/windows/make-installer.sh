#!/usr/bin/env bash
# Makes the Windows installer, Lumarquill-win-v<version>.exe, from the runnable folder scripts/windows/build lays
# out (lumarquill.exe, already Authenticode-signed when the release signs), with NSIS.
# Usage: make-installer.sh <runnable folder> <version> <app id> <publisher> <icon .ico> <output .exe>
# With LUMARQUILL_INSTALLER_SIGN naming a command that signs a program in place, the uninstaller the installer
# carries is signed with it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$1 version=$2 app_id=$3 publisher=$4 icon=$5 output=$6
die() {
    echo "make-installer.sh: $*" >&2
    exit 1
}
[ -f "$folder/lumarquill.exe" ] || die "$folder/lumarquill.exe is missing"
[ -f "$icon" ] || die "the icon $icon is missing"
command -v makensis >/dev/null || die "makensis is missing (scripts/windows/install-deps installs NSIS)"
# Written beside the output and renamed, so no half-made installer is ever left under its name.
partial=$(mktemp "$output.XXXXXX")
trap 'rm -f "$partial"' EXIT
log=$(mktemp "${TMPDIR:-/tmp}/lumarquill-makensis.XXXXXX")
sign=()
[ -z "${LUMARQUILL_INSTALLER_SIGN:-}" ] || sign=(-DSIGN_UNINSTALLER="$LUMARQUILL_INSTALLER_SIGN")
# Warnings stop it (-WX): a variable NSIS does not know would show literally in a text the person reads.
if ! makensis -V2 -WX -INPUTCHARSET UTF8 "${sign[@]}" -DVERSION="$version" -DAPP_ID="$app_id" -DPUBLISHER="$publisher" \
    -DSOURCE="$(cd "$folder" && pwd)" -DICON="$(cd "$(dirname "$icon")" && pwd)/$(basename "$icon")" \
    -DOUTFILE="$partial" "$here/installer.nsi" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    die "makensis could not make the installer"
fi
rm -f "$log"
chmod 644 "$partial"
mv -f "$partial" "$output"
trap - EXIT
