#!/usr/bin/env bash
# lumarquill.exe end to end under Wine, as a person on Windows meets it: its command line, the window over a
# seeded library in English and in Chinese (screenshots), the prompt file read from and saved to the roaming
# application-data folder, another program's rewrite taken in, the quick picker's global shortcut and the
# clipboard, an export in Downloads, a second launch handing over to the first, and closing the window ending the
# process.
#
#   tests/windows/e2e.sh <runnable folder> [screenshot folder]
#
# Run by scripts/windows/test, which makes the throw-away Wine prefix and the X server (WINEPREFIX, DISPLAY).
set -uo pipefail
runnable=$1
shots=${2:-"$runnable/../windows-screenshots"}
: "${WINEPREFIX:?run through scripts/windows/test}"
mkdir -p "$shots"
exe="$runnable/lumarquill.exe"
user_dir="$WINEPREFIX/drive_c/users/${USER:-$(id -un)}"
library_dir="$user_dir/AppData/Roaming/Lumarquill/Lumarquill/lumarquill"
log_file="$user_dir/Documents/logs/log_$(date +%F).txt"
exports_dir="$user_dir/Downloads/Lumarquill/exports"
# Wine's Direct3D cannot compile Qt Quick's shaders; its OpenGL reaches the X server's (Mesa's) drawing. On
# Windows itself Qt Quick draws with Direct3D 11.
export QSG_RHI_BACKEND=opengl
export TZ=UTC

check_label="windows e2e"
. "$(dirname "$0")/checks.sh"

app_pid=
start_app() {
    "${LUMARQUILL_WINE:-wine}" "$exe" >>"$shots/lumarquill-console.txt" 2>&1 &
    app_pid=$!
}
app_running() { kill -0 "$app_pid" 2>/dev/null; }
# The library window: the widest of the windows with the application's title (Qt keeps small helper windows).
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
logged() { grep -qF -- "$1" "$log_file" 2>/dev/null; }
close_app() {
    local window
    window=$(app_window)
    [ -n "$window" ] && xdotool key --window "$window" alt+F4
    wait_for 30 eval '! app_running'
}
# The library window once its cards have been drawn: enough colours for text, cards and icons (a window that
# draws nothing shows three or four). The window alone, as the tray's icon beside it has colours enough too.
window_drawn() {
    local window
    window=$(app_window)
    [ -n "$window" ] && import -window "$window" "$1" 2>/dev/null && [ "$(convert "$1" -format %k info:)" -gt 20 ]
}
screenshot() { wait_for 30 window_drawn "$1"; }

rm -rf "$user_dir/AppData/Roaming/Lumarquill" "$user_dir/Documents/logs" "$user_dir/Downloads/Lumarquill"
bash "$(dirname "$0")/fresh-settings.sh"
: >"$shots/lumarquill-console.txt"

# --- The command line ----------------------------------------------------------------------------------------
version=$("${LUMARQUILL_WINE:-wine}" "$exe" --version 2>/dev/null | tr -d '\r')
# The version text the executable's own version resource holds (UTF-16 in the file).
resource_version=$(strings -el "$exe" | grep -A1 -x 'ProductVersion' | tail -n1)
check "--version prints the version resource's product version ($version)" \
    test -n "$resource_version" -a "$version" = "Lumarquill $resource_version"
help=$("${LUMARQUILL_WINE:-wine}" "$exe" --help 2>/dev/null | tr -d '\r')
check "--help lists --version" grep -q -- '--version' <<<"$help"

# --- The window over a seeded library, in English --------------------------------------------------------
mkdir -p "$library_dir"
cat >"$library_dir/prompts.json" <<'EOF'
[{"id":"a","title":"周报","content":"Summarise {week}","tags":["work"],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":true},{"id":"b","title":"Translate","content":"Translate {text}","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false},{"id":"c","title":"Review","content":"Review this","tags":["code"],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false}]
EOF
start_app
check "the library is read from the roaming application-data folder" \
    wait_for 90 logged "INFO: Loaded 3 prompts from storage"
check "the window shows the library (English)" screenshot "$shots/lumarquill-en.png"

# A second launch on the same library hands over to the first and leaves with status 0.
"${LUMARQUILL_WINE:-wine}" "$exe" >/dev/null 2>&1
second=$?
check "a second lumarquill.exe hands over and exits 0" test "$second" -eq 0
check "the first keeps running" app_running
check "the second wrote nothing to the log" test "$(grep -c 'INFO: Application started' "$log_file")" -eq 1

# A library file named on the command line goes through the pipe to the running window's preview; the running
# instance writes its library to the file --export names.
import_file="$user_dir/Documents/collection.json"
printf '%s' '[{"id":"w1","title":"From a file","content":"imported on windows","tags":[],"createdAt":"2024-05-01T10:00:00.000","updatedAt":null,"favorite":false}]' >"$import_file"
"${LUMARQUILL_WINE:-wine}" "$exe" --import "$(winepath -w "$import_file")" >"$shots/import-console.txt" 2>&1
imported=$?
check "lumarquill.exe --import hands the file over and exits 0" test "$imported" -eq 0
check "the running window previews the file" wait_for 30 logged "for import: 1 prompts (lumarquill)"
check "the preview is a route of the window" logged "INFO: Navigated to dialog:FileImportDialog"
xdotool key --window "$(app_window)" Escape
check "the preview's Cancel closes it" wait_for 30 logged "INFO: Popped from dialog:FileImportDialog"
check "nothing changed before the choice" eval '! grep -q "imported on windows" "$library_dir/prompts.json"'
export_file="$user_dir/Documents/exported.json"
"${LUMARQUILL_WINE:-wine}" "$exe" --export "$(winepath -w "$export_file")" >"$shots/export-console.txt" 2>&1
exported=$?
check "lumarquill.exe --export is written by the running instance and exits 0" test "$exported" -eq 0
check "it says what it wrote" grep -q "Exported: 3 prompts written to" "$shots/export-console.txt"
holds_library() { grep -q '"title":"周报"' "$1" && grep -q '"title":"Translate"' "$1" && grep -q '"title":"Review"' "$1"; }
check "the exported file holds the library" holds_library "$export_file"
check "the launches wrote nothing of their own to the log" test "$(grep -c 'INFO: Application started' "$log_file")" -eq 1

# A new prompt from the keyboard is saved to the prompt file. (Wine drops the shift of typed capitals.)
window=$(app_window)
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" ctrl+n
sleep 2
xdotool type --window "$window" --delay 40 'windows note'
xdotool key --window "$window" Tab
xdotool type --window "$window" --delay 40 'saved on windows'
xdotool key --window "$window" ctrl+Return
check "a new prompt is saved to %APPDATA%\\Lumarquill\\Lumarquill\\lumarquill\\prompts.json" \
    wait_for 30 grep -q 'saved on windows' "$library_dir/prompts.json"

# Another program replaces the file, as a sync client does: written beside it, then renamed over it.
sed 's/"title":"Review"/"title":"Reviewed elsewhere"/' "$library_dir/prompts.json" >"$library_dir/.incoming.tmp"
mv -f "$library_dir/.incoming.tmp" "$library_dir/prompts.json"
check "another program's rewrite is taken in" \
    wait_for 30 logged "The prompt file was changed by another program; loaded 4 prompts from it"

# The quick picker's global shortcut (RegisterHotKey), a search, and Enter copying the prompt to the clipboard,
# which Wine hands on to the X server's.
# Under Wine, on an X server without a window manager, the picker's window shown for the first time loses the
# activation it asked for a moment later (the X focus goes to no window), and hides as it does when a person clicks
# into another program; shown again, it keeps it. So the picker is asked for up to three times, and the attempt
# that answered is printed.
copied_by_picker() {
    local attempt
    printf 'something else' | xclip -selection clipboard
    for attempt in 1 2 3; do
        xdotool key ctrl+alt+p
        sleep 2
        xdotool type --delay 60 'reviewed'
        sleep 1
        xdotool key Return
        if wait_for 5 eval '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "Review this" ]'; then
            [ "$attempt" -eq 1 ] || echo "(the quick picker answered the shortcut on attempt $attempt)"
            return 0
        fi
        xdotool key Escape
    done
    return 1
}
check "Ctrl+Alt+P opens the quick picker, and Enter copies the prompt found" copied_by_picker

# The export button, at the right of the window's top bar, writes to Downloads\Lumarquill\exports.
width=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')
xdotool mousemove --window "$window" $((width - 81)) 23 click 1
check "an export lands in Downloads\\Lumarquill\\exports" \
    wait_for 30 eval "ls '$exports_dir'/prompts-*.json >/dev/null 2>&1"
check "the export holds the library" eval "grep -q 'Reviewed elsewhere' '$exports_dir'/prompts-*.json"

check "closing the window ends lumarquill.exe" close_app

# --- In Chinese, the language chosen in the settings (the registry) -------------------------------------
"${LUMARQUILL_WINE:-wine}" reg add 'HKCU\Software\Lumarquill\Lumarquill' /v i18n.locale /d zh /f >/dev/null 2>&1
start_app
check "the window shows the library (Chinese)" screenshot "$shots/lumarquill-zh.png"
check "the Chinese window ends too" close_app
"${LUMARQUILL_WINE:-wine}" reg delete 'HKCU\Software\Lumarquill\Lumarquill' /v i18n.locale /f >/dev/null 2>&1
app_running && kill "$app_pid"

echo "Screenshots: $shots/lumarquill-en.png, $shots/lumarquill-zh.png"
echo "windows e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
