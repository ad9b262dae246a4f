#!/usr/bin/env bash
# The installed program on a Wayland compositor: this build made into the per-user installer (.run) as a release
# makes it, installed into a throw-away home, and started on weston. weston runs on its X11 back end inside a
# private Xvfb, which gives it a seat (Qt 6.4's Wayland client crashes on weston's seatless headless back end).
# The program must run natively: Qt's Wayland platform from the installed tree, no window of its own on the X
# server although DISPLAY names it, and Qt Quick's software renderer (no graphics hardware here). The library
# loads, a prompt chosen in the quick picker (Ctrl+K, typed through weston's window) is on the Wayland clipboard
# as wl-paste reads it, and `lumarquill --picker` opens the picker of the running program.
# Usage: check-wayland.sh <build dir> <source dir> <app id>
set -uo pipefail
build=$1 source=$2 app_id=$3
for tool in Xvfb weston wl-paste xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/install-deps installs it)"; exit 0; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/lumarquill-wayland.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
# Waits up to $1 seconds for the command after it to succeed.
within() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
    return 1
}

# 1. The per-user installer, made and installed as a person installs a release.
version=$("$build/bin/lumarquill" --version | sed -n 's/^Lumarquill \([^+]*\).*/\1/p')
cmake --install "$build" --prefix "$work/tree" --strip >/dev/null || { echo "FAIL: cmake --install" >&2; exit 1; }
rm -rf "$work/tree/share/man"
"$source/packaging/bundle-qt.sh" "$work/tree" || { echo "FAIL: bundle-qt.sh" >&2; exit 1; }
"$source/packaging/make-run.sh" "$work/tree" "$version" "$app_id" "$work/Lumarquill.run" || { echo "FAIL: make-run.sh" >&2; exit 1; }
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME/Documents" "$XDG_CONFIG_HOME/Lumarquill"
printf '[General]\nupdate.downloadAddress=https://127.0.0.1:9/Lumarquill-linux-v1.0.0.run\n' >"$XDG_CONFIG_HOME/Lumarquill/Lumarquill.conf"
(cd / && sh "$work/Lumarquill.run" </dev/null >"$work/install.out" 2>&1) || { echo "FAIL: installing: $(cat "$work/install.out")" >&2; exit 1; }
program=$HOME/.local/bin/lumarquill
installed=$(readlink -f "$HOME/.local/lib/lumarquill/current")

# 2. An X server, and weston on it.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
within 10 test -s "$work/display" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
# A session bus of the test's own: without one, libdbus would start one for the X server named in DISPLAY
# (dbus-launch, where dbus-x11 is installed), which puts a window of its own on that server.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile) || { echo "FAIL: no session bus" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
pids+=("$(echo "$bus" | sed -n 2p)")
# No panel (nothing to start by a stray click) and no on-screen keyboard over the picker.
printf '[shell]\npanel-position=none\n[input-method]\npath=\n' >"$work/weston.ini"
weston --config="$work/weston.ini" --backend=x11-backend.so --socket=wayland-lumarquill --width=1200 --height=760 --idle-time=0 \
    >"$work/weston.log" 2>&1 &
pids+=($!)
within 20 test -S "$XDG_RUNTIME_DIR/wayland-lumarquill" || { echo "FAIL: weston did not start: $(tail -5 "$work/weston.log")" >&2; exit 1; }
export WAYLAND_DISPLAY=wayland-lumarquill
weston_window() { xwininfo -root -children | awk '/"Weston Compositor/ { print $1; exit }'; }
within 20 test -n "$(weston_window)" || { echo "FAIL: weston shows no window on the X server" >&2; exit 1; }

# 3. The installed program as a Wayland session starts it: Qt chooses the platform from XDG_SESSION_TYPE.
mkdir -p "$XDG_DATA_HOME/lumarquill"
cat >"$XDG_DATA_HOME/lumarquill/prompts.json" <<'JSON'
[{"id":"a","title":"Code review","content":"Review this code for bugs","tags":["code"],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false},{"id":"b","title":"翻译","content":"把下面的内容翻译成英文：","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false}]
JSON
(
    unset QT_QPA_PLATFORM QT_QUICK_BACKEND QSG_RHI_BACKEND
    export XDG_SESSION_TYPE=wayland QSG_INFO=1
    exec "$program" >"$work/app.out" 2>&1
) &
app=$!
pids+=($app)
log=$HOME/Documents/logs/log_$(date +%Y-%m-%d).txt
within 60 grep -q "INFO: Loaded 2 prompts from storage" "$log" 2>/dev/null || fail "the library did not load: $(cat "$work/app.out")"
grep -q "$installed/plugins/platforms/libqwayland" /proc/$app/maps || fail "Qt's Wayland platform from the installed tree is not loaded"
windows=$(xwininfo -root -children | grep -c '^ *0x')
[ "$windows" -eq 1 ] || fail "the program has a window on the X server (through X11, not Wayland): $(xwininfo -root -children)"
grep -qi "software" <(grep -i "backend" "$work/app.out") || fail "not drawn with the software renderer: $(grep -i 'backend\|renderer' "$work/app.out")"

# 4. The quick picker from the window; Enter puts the prompt on the Wayland clipboard. Keys pressed through XTest
# reach weston's window, which hands them to the Wayland window with the focus (sent events would be ignored). On
# a busy machine a key may come before the window is ready for it, so the steps are tried again from the start.
clipboard_holds() { [ "$(timeout 5 wl-paste --no-newline 2>/dev/null)" = "$1" ]; }
sleep 1
for attempt in 1 2 3; do
    # weston's window lies at the X server's origin; the click lands on the library window's title bar.
    xdotool mousemove 600 90 click 1
    sleep 0.5
    xdotool key Escape key ctrl+k
    sleep $attempt
    xdotool type --delay 50 review
    sleep 0.5
    xdotool key Return
    within 5 clipboard_holds "Review this code for bugs" && break
done
clipboard_holds "Review this code for bugs" || fail "the Wayland clipboard holds '$(timeout 5 wl-paste 2>&1)'"
[ -n "${LUMARQUILL_WAYLAND_SCREENSHOT:-}" ] && sleep 1 && import -window root "${LUMARQUILL_WAYLAND_SCREENSHOT%.png}-copied.png"
# 5. The command opens the picker of the running program.
if "$program" --help 2>/dev/null | grep -q -- "--picker"; then
    (unset QT_QPA_PLATFORM; XDG_SESSION_TYPE=wayland timeout 30 "$program" --picker >"$work/picker.out" 2>&1) ||
        fail "lumarquill --picker failed: $(cat "$work/picker.out")"
else
    echo "lumarquill --picker is not in this build; its step is left out"
fi
kill -0 $app 2>/dev/null || fail "the program ended: $(cat "$work/app.out")"
[ -n "${LUMARQUILL_WAYLAND_SCREENSHOT:-}" ] && sleep 1 && import -window root "$LUMARQUILL_WAYLAND_SCREENSHOT"

[ $status -eq 0 ] && echo "native on Wayland"
exit $status
