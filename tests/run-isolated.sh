#!/usr/bin/env bash
# Runs one test program in a throw-away home: its own HOME, XDG folders and TMPDIR, pinned TZ and locale.
set -u
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/lumarquill-test.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home/Documents" "$sandbox/home/Downloads" "$sandbox/config" "$sandbox/data" \
         "$sandbox/cache" "$sandbox/state" "$sandbox/runtime" "$sandbox/tmp"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CACHE_HOME="$sandbox/cache"
export XDG_STATE_HOME="$sandbox/state"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export TMPDIR="$sandbox/tmp"
# The update service checks its download address at every start of the window; in tests that address is a
# closed port on this machine, so no test ever reaches out beyond it.
mkdir -p "$sandbox/config/Lumarquill"
printf '[General]\nupdate.downloadAddress=https://127.0.0.1:9/Lumarquill-linux-v1.0.0.run\n' > "$sandbox/config/Lumarquill/Lumarquill.conf"
export TZ="${LUMARQUILL_TEST_TZ:-UTC}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=
export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
# GSettings in the throw-away configuration folder, never the session's own store.
export GSETTINGS_BACKEND=keyfile
unset DISABLE_POSTHOG POSTHOG_API_KEY POSTHOG_HOST
"$@"
