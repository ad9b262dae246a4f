#!/usr/bin/env bash
# Gives the Wine user of $WINEPREFIX Lumarquill's settings afresh (they live in the registry there), with the
# update check reaching only a closed port on this machine, as the Linux tests have it.
set -u
settings=$(mktemp "${TMPDIR:-/tmp}/lumarquill-settings.XXXXXX.reg")
printf 'Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Lumarquill]\r\n\r\n[HKEY_CURRENT_USER\\Software\\Lumarquill\\Lumarquill]\r\n"update.downloadAddress"="https://127.0.0.1:9/Lumarquill-win-v1.0.0.exe"\r\n' >"$settings"
"${LUMARQUILL_WINE:-wine}" regedit /S "$(winepath -w "$settings")" >/dev/null 2>&1
status=$?
rm -f "$settings"
exit $status
