#!/usr/bin/env bash
# The Windows release loop under Wine, as a person on Windows meets it. This build is installed by its own
# installer (started without arguments, as a person or the updater starts it); scripts/release cuts the next
# version for Windows, signed with a throw-away key, and a server on 127.0.0.1 serves it over HTTPS under a
# certificate authority only this test's settings name. The installed version finds the offer, Upgrade is pressed
# and the new installer runs: afterwards the Start-menu shortcut starts the new version, "Installed apps" lists it,
# and the version that installed it still runs and quits with status 0. The same installer signed by another key
# installs nothing and the failure dialog shows; an installer that fails halfway leaves what was installed as it
# was. The uninstaller then leaves only the person's data. Last, the same installers go into a folder that holds
# things of the person's own (tests/windows/installfolder.sh).
#
#   tests/windows/releaseloop.sh <windows build dir> [screenshot folder]
#
# Run by scripts/windows/test, which makes the throw-away Wine prefix and the X server (WINEPREFIX, DISPLAY).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/../.." && pwd)
build_dir=$(cd "$1" && pwd)
shots=${2:-"$build_dir/windows-screenshots"}
: "${WINEPREFIX:?run through scripts/windows/test}"
: "${LUMARQUILL_TEST_CERTIFICATES:?run through scripts/windows/test}"
wine=${LUMARQUILL_WINE:-wine}
mkdir -p "$shots"
export QSG_RHI_BACKEND=opengl TZ=UTC
work=$(mktemp -d "${TMPDIR:-/tmp}/lumarquill-releaseloop.XXXXXX")
server_pid=
app_pid=
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null
    [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

started=$(date +%s)
check_label="windows release loop"
. "$here/checks.sh"

. "$checkout/packaging/signing.sh"
version=$(cmake_cache_value "$build_dir" LUMARQUILL_VERSION)
next=${version%.*}.$((${version##*.} + 1))
app_id=$(grep -o 'set(LUMARQUILL_APP_ID "[^"]*")' "$checkout/CMakeLists.txt" | cut -d'"' -f2)
user_dir="$WINEPREFIX/drive_c/users/${USER:-$(id -un)}"
programs="$user_dir/AppData/Local/Programs/Lumarquill"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Lumarquill.lnk"
library="$user_dir/AppData/Roaming/Lumarquill/Lumarquill/lumarquill/prompts.json"
log_file="$user_dir/Documents/logs/log_$(date +%F).txt"
uninstall_key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$app_id"
settings_key='HKCU\Software\Lumarquill\Lumarquill'

# A value of the Installed apps entry, or nothing.
entry() { "$wine" reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }
# The program the Start-menu shortcut starts, as a Unix path.
shortcut_target() {
    [ -f "$shortcut" ] || return 0
    # The shell link holds the target's path among its UTF-16 strings (after a length the strings tool may join).
    winepath -u "$(strings -el "$shortcut" | grep -m1 -o -i '[a-z]:\\.*\\lumarquill\.exe$')" 2>/dev/null
}
# What the shortcut's program says it is.
shortcut_version() {
    local target
    target=$(shortcut_target)
    [ -n "$target" ] && "$wine" "$target" --version 2>/dev/null | tr -d '\r'
}
logged_since() { tail -c +"$(($1 + 1))" "$log_file" 2>/dev/null | grep -qF -- "$2"; }
log_size() { stat -c %s "$log_file" 2>/dev/null || echo 0; }
app_running() { kill -0 "$app_pid" 2>/dev/null; }
app_window() {
    local window width best= best_width=0
    for window in $(xdotool search --name '^Lumarquill$' 2>/dev/null); do
        width=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | sed -n 's/^WIDTH=//p')
        if [ "${width:-0}" -gt "$best_width" ]; then
            best=$window
            best_width=$width
        fi
    done
    echo "$best"
}
press() {
    local window
    window=$(app_window)
    [ -n "$window" ] || return 1
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key --clearmodifiers "$@"
}
# Closes the window and gives the exit status of the process.
quit_status() {
    local window
    window=$(app_window)
    [ -n "$window" ] && xdotool key --window "$window" alt+F4
    wait_for 30 eval '! app_running' || return 1
    wait "$app_pid"
    local status=$?
    app_pid=
    return $status
}
screenshot() {
    wait_for 30 eval "import -window root '$1' 2>/dev/null && [ \"\$(convert '$1' -format %k info:)\" -gt 20 ]"
}

# --- The installers --------------------------------------------------------------------------------------
minisign -G -W -p "$work/ours.pub" -s "$work/ours.key" -f >/dev/null 2>&1
minisign -G -W -p "$work/other.pub" -s "$work/other.key" -f >/dev/null 2>&1
ours=$(sed -n 2p "$work/ours.pub")
# A throw-away code-signing certificate: the release is Authenticode-signed too, under the publisher it pins.
publisher="Lumarquill Test Publisher"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/code.key" -out "$work/code.pem" -days 2 \
    -subj "/CN=$publisher" -addext extendedKeyUsage=codeSigning >/dev/null 2>&1
echo "Cutting $next for Windows with scripts/release..."
# The release build stands beside this build, so the compiler cache gives it every object this one compiled.
if ! LUMARQUILL_RELEASE_PLATFORMS=windows LUMARQUILL_SIGNING_KEY="$work/ours.key" LUMARQUILL_RELEASE_DIR="$work/release" \
    LUMARQUILL_RELEASE_WINDOWS_BUILD_DIR="$build_dir-release-$next" \
    LUMARQUILL_AUTHENTICODE_CERT="$work/code.pem" LUMARQUILL_AUTHENTICODE_KEY="$work/code.key" \
    "$checkout/scripts/release" "$next" -DLUMARQUILL_UPDATE_PUBLIC_KEY="$ours" \
    -DLUMARQUILL_AUTHENTICODE_PUBLISHER="$publisher" </dev/null >"$work/release.log" 2>&1; then
    tail -n 30 "$work/release.log"
fi
installer="Lumarquill-win-v$next.exe"
check "scripts/release makes $installer and its signature" \
    test -s "$work/release/$installer" -a -s "$work/release/$installer.minisig"
authenticode_signed() { osslsigncode verify -CAfile "$work/code.pem" -in "$1" 2>&1 | grep -q "Signature verification: ok"; }
check "the installer carries the publisher's Authenticode signature" authenticode_signed "$work/release/$installer"
echo "  $installer: $(du -h --apparent-size "$work/release/$installer" 2>/dev/null | cut -f1)"
# This build's own installer, as the release would make it.
bash "$checkout/scripts/windows/layout" "$build_dir" >/dev/null
"$checkout/packaging/windows/make-installer.sh" "$build_dir/Lumarquill" "$version" "$app_id" Lumarquill \
    "$build_dir/src/generated/lumarquill.ico" "$work/Lumarquill-win-v$version.exe"

# --- This version, installed by its installer started without arguments -------------------------------
# The person's library, which no installer or uninstaller may touch.
mkdir -p "$(dirname "$library")"
cat >"$library" <<'JSON'
[{"id":"a","title":"周报","content":"Summarise {week}","tags":["work"],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":true},{"id":"b","title":"Translate","content":"Translate {text}","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false}]
JSON
library_before=$(md5sum <"$library")
rm -rf "$programs" "$shortcut"
"$wine" reg delete "$uninstall_key" /f >/dev/null 2>&1
"$wine" "$work/Lumarquill-win-v$version.exe" >/dev/null 2>&1
check "the installer started without arguments installs $version and exits 0" test $? -eq 0
check "each version has its own folder under %LOCALAPPDATA%\\Programs\\Lumarquill" test -f "$programs/$version/lumarquill.exe"
check "the Start-menu shortcut starts $version" eval '[[ $(shortcut_version) == "Lumarquill $version+"* ]]'
expected_entry() {
    [ "$(entry DisplayName)" = Lumarquill ] && [ "$(entry DisplayVersion)" = "$1" ] && [ "$(entry Publisher)" = Lumarquill ] &&
        [ "$(entry DisplayIcon)" = "$(winepath -w "$programs/$1/lumarquill.exe")" ] &&
        [ "$(entry InstallLocation)" = "$(winepath -w "$programs")" ] &&
        [ "$(entry UninstallString)" = "\"$(winepath -w "$programs/uninstall.exe")\"" ] &&
        [ "$(entry QuietUninstallString)" = "\"$(winepath -w "$programs/uninstall.exe")\" /S" ] &&
        [ "$(($(entry EstimatedSize)))" -gt 10000 ]
}
check "the Installed apps entry names $version with every value" expected_entry "$version"

# --- An installer that fails halfway changes nothing ------------------------------------------------------
# A folder where the new shortcut is written makes the last step before the switch fail.
mkdir -p "$shortcut.new"
"$wine" "$work/release/$installer" /S >/dev/null 2>&1
status=$?
check "an installer whose step fails exits non-zero ($status)" test $status -ne 0
check "and leaves no folder of $next behind" eval "! ls -d '$programs/$next'* '$programs/.installing'* >/dev/null 2>&1"
check "and the Installed apps entry and the shortcut still name $version" \
    eval 'expected_entry "$version" && [[ $(shortcut_version) == "Lumarquill $version+"* ]]'
rmdir "$shortcut.new"

# --- The update, found, offered and installed by the running version ---------------------------------------
certificates=$(winepath -u "$LUMARQUILL_TEST_CERTIFICATES")
mkdir -p "$work/www"
cp "$work/release/$installer" "$work/www/"
python3 "$here/https-server.py" "$work/www" "$certificates/server.pem" "$certificates/server.key" "$work/port" \
    >"$work/server.log" 2>&1 &
server_pid=$!
wait_for 20 test -s "$work/port"
address="https://127.0.0.1:$(cat "$work/port")/$installer"
# The authority goes into the prefix's trusted roots (Wine's chain engine finds an issuer there, not in the
# authorities the application adds) and into the application's settings.
python3 "$here/trust-root.py" "$certificates/ca.pem" "$work/ca.reg"
"$wine" reg import "$work/ca.reg" >/dev/null 2>&1
"$wine" reg add "$settings_key" /v update.downloadAddress /d "$address" /f >/dev/null 2>&1
"$wine" reg add "$settings_key" /v update.publicKey /d "$ours" /f >/dev/null 2>&1
"$wine" reg add "$settings_key" /v update.certificateAuthorities /d "$(winepath -w "$certificates/ca.pem")" /f >/dev/null 2>&1

# Starts the installed version and presses Upgrade in the offer it shows (the offer, come by itself, has the
# keyboard on none of its buttons: Tab reaches Later, a second Tab Upgrade).
start_and_upgrade() {
    local from
    from=$(log_size)
    "$wine" "$programs/$version/lumarquill.exe" >>"$work/app.log" 2>&1 &
    app_pid=$!
    wait_for 90 logged_since "$from" "INFO: New version available: $next" || return 1
    wait_for 30 logged_since "$from" "INFO: Navigated to dialog:UpdateOfferDialog" || return 1
    sleep 2
    press Tab Tab Return
    wait_for 20 logged_since "$from" "INFO: Starting download from: $address"
}

cp "$work/release/$installer.minisig" "$work/ours.minisig"
# The same installer signed, under the same name, by a key the installed version does not trust.
mkdir -p "$work/foreign"
cp "$work/release/$installer" "$work/foreign/"
(cd "$work/foreign" && minisign -S -s "$work/other.key" -m "$installer" >/dev/null 2>&1)
cp "$work/foreign/$installer.minisig" "$work/www/"
from=$(log_size)
check "the installed $version offers $next, and Upgrade starts the download (installer signed by another key)" start_and_upgrade
check "the installer signed by another key is refused" \
    wait_for 120 eval 'logged_since "$from" "ERROR: Error installing update" && logged_since "$from" "not trusted"'
check "and the failure dialog shows" wait_for 20 logged_since "$from" "INFO: Navigated to dialog:DownloadFailedDialog"
sleep 2
screenshot "$shots/windows-update-refused.png"
press Return
check "and nothing is installed" eval '[ "$(entry DisplayVersion)" = "$version" ] && [ ! -e "$programs/$next" ]'
check "the running $version quits with status 0" quit_status

cp "$work/ours.minisig" "$work/www/$installer.minisig"
from=$(log_size)
check "Upgrade again, with the installer signed by our key" start_and_upgrade
# Until the entry names the new version, or the download or the check has failed.
installed_or_failed() {
    [ "$(entry DisplayVersion)" = "$next" ] || logged_since "$from" "ERROR: Error downloading update"
}
wait_for 300 installed_or_failed
check "the installer ran and Installed apps names $next" eval '[ "$(entry DisplayVersion)" = "$next" ]'
check "the download was verified before it ran" logged_since "$from" "INFO: Running installer: "
sleep 2
screenshot "$shots/windows-update-installed.png"
check "the Start-menu shortcut starts $next" eval '[[ $(shortcut_version) == "Lumarquill $next+"* ]]'
check "the Installed apps entry names $next with every value" expected_entry "$next"
check "the installed lumarquill.exe and uninstaller carry the publisher's Authenticode signature" \
    eval 'authenticode_signed "$(shortcut_target)" && authenticode_signed "$programs/uninstall.exe"'
check "Wine's Installed apps lists Lumarquill" eval '"$wine" uninstaller --list 2>/dev/null | tr -d "\r" | grep -q "|||Lumarquill$"'
check "the replaced $version stays, for the copy that runs" test -f "$programs/$version/lumarquill.exe"
check "the $version that installed it still runs" app_running
check "and quits with status 0" quit_status

# The new version as the Start menu starts it, and Installed apps (Wine's own list), for the screenshots.
target=$(shortcut_target)
"$wine" "$target" >>"$work/app.log" 2>&1 &
app_pid=$!
check "the installed $next shows its window" screenshot "$shots/windows-installed-app.png"
quit_status >/dev/null
"$wine" uninstaller >/dev/null 2>&1 &
list_pid=$!
sleep 4
screenshot "$shots/windows-installed-apps.png" >/dev/null
kill "$list_pid" 2>/dev/null
wait "$list_pid" 2>/dev/null

# --- The uninstaller leaves only the person's data --------------------------------------------------------
uninstaller=$(winepath -u "$(entry UninstallString | tr -d '"')")
"$wine" "$uninstaller" /S >/dev/null 2>&1
# It goes on from a copy of itself in the temporary folder, so that it can delete itself.
check "the uninstaller removes the program folders, the shortcut and the Installed apps entry" \
    wait_for 60 eval '[ ! -e "$programs" ] && [ ! -e "$shortcut" ] && [ -z "$(entry DisplayName)" ]'
check "the person's library, logs and settings stay" \
    eval '[ "$(md5sum <"$library")" = "$library_before" ] && [ -s "$log_file" ] &&
        "$wine" reg query "$settings_key" /v update.downloadAddress >/dev/null 2>&1'

# --- Into a folder of the person's own, with /D= -------------------------------------------------------------
bash "$here/installfolder.sh" "$work/Lumarquill-win-v$version.exe" "$version" "$work/release/$installer" "$next"
check "the installers and the uninstaller remove only what they made (tests/windows/installfolder.sh)" test $? -eq 0

echo "Screenshots: $shots/windows-installed-app.png, $shots/windows-installed-apps.png"
echo "windows release loop: $passed passed, $failed failed, in $(($(date +%s) - started)) s"
[ "$failed" -eq 0 ]
