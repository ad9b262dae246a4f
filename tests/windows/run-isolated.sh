#!/usr/bin/env bash
# Runs one Windows test program under Wine as tests/run-isolated.sh runs a Linux one: the Wine user's
# application data, documents, downloads and temporary folders emptied first, TZ and locale pinned, the offscreen
# Qt platform. scripts/windows/test makes the throw-away Wine prefix and exports WINEPREFIX, HOME and the paths.
set -u
: "${WINEPREFIX:?run the Windows tests through scripts/windows/test}"
user_dir="$WINEPREFIX/drive_c/users/${USER:-$(id -un)}"
for folder in AppData/Roaming/Lumarquill AppData/Local/Lumarquill AppData/Local/Temp Documents Downloads; do
    rm -rf "${user_dir:?}/$folder"
done
mkdir -p "$user_dir/AppData/Local/Temp" "$user_dir/Documents" "$user_dir/Downloads"
# The settings start afresh too (the registry there).
bash "$(dirname "$0")/fresh-settings.sh"
export TZ="${LUMARQUILL_TEST_TZ:-UTC}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=
export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
. "$(dirname "$0")/qt-variables.sh"
pass_qt_variables_to_wine
unset DISABLE_POSTHOG POSTHOG_API_KEY POSTHOG_HOST
program=$1
shift
case "$(basename "$program")" in
tst_*)
    # Functions the table of tests left out names for this program are not run: the others are named instead.
    name=$(basename "$program" .exe)
    if [ $# -eq 0 ] && [ -n "${LUMARQUILL_WINDOWS_LEFT_OUT:-}" ] && grep -q "^$name::" "$LUMARQUILL_WINDOWS_LEFT_OUT"; then
        left_out=$(sed -n "s/^$name::\([^\t]*\)\t.*/\1/p" "$LUMARQUILL_WINDOWS_LEFT_OUT")
        mapfile -t functions < <("${LUMARQUILL_WINE:-wine}" "$program" -functions 2>/dev/null | tr -d '\r' | sed 's/()$//' |
            grep -vxF -f <(printf '%s\n' $left_out))
        set -- "${functions[@]}"
    fi
    # Qt Test's plain log does not reach a Unix pipe through Wine's standard output; it goes to a file, shown
    # when the program ends.
    log=$(mktemp "${TMPDIR:-/tmp}/lumarquill-test-log.XXXXXX")
    "${LUMARQUILL_WINE:-wine}" "$program" -o "$(winepath -w "$log"),txt" "$@" &
    pid=$!
    # A program whose tests have all run sometimes stays in the C++ runtime's clean-up under Wine (the
    # application ends itself at that point; a test program cannot). Its verdict is in the log by then.
    finished_for=0
    while kill -0 "$pid" 2>/dev/null; do
        if grep -q '^\*\*\*\*\*\*\*\*\* Finished testing of' "$log"; then
            finished_for=$((finished_for + 1))
            if [ "$finished_for" -ge 20 ]; then
                kill "$pid" 2>/dev/null
                wait "$pid" 2>/dev/null
                cat "$log"
                echo "(the program did not end by itself after its tests; its verdict is the log's)"
                grep -q '^Totals: .* 0 failed,' "$log"
                status=$?
                rm -f "$log"
                exit $status
            fi
        fi
        sleep 0.5
    done
    wait "$pid"
    status=$?
    cat "$log"
    rm -f "$log"
    exit $status
    ;;
*)
    exec "${LUMARQUILL_WINE:-wine}" "$program" "$@"
    ;;
esac
