#!/usr/bin/env bash
# Makes the self-extracting per-user installer: installer.sh with the version filled in, then the program's
# folder as a gzip'd tar (gzip and tar are on every Debian system).
# Usage: make-run.sh <program folder> <version> <app id> <output .run>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$1 version=$2 app_id=$3 output=$4
[ -x "$folder/bin/lumarquill" ] || { echo "make-run.sh: $folder/bin/lumarquill is missing" >&2; exit 1; }
partial=$(mktemp "$output.XXXXXX")
trap 'rm -f "$partial"' EXIT
sed -e "s/@LUMARQUILL_VERSION@/$version/g" -e "s/@LUMARQUILL_APP_ID@/$app_id/g" "$here/installer.sh" >"$partial"
echo "__LUMARQUILL_PAYLOAD_BELOW__" >>"$partial"
tar -C "$folder" -c --owner=0 --group=0 --numeric-owner --sort=name . | gzip -6n >>"$partial"
chmod 755 "$partial"
mv -f "$partial" "$output"
trap - EXIT
