#!/usr/bin/env bash
# The per-user installer (.run) with small stand-in programs in a throw-away home: installing, switching
# versions, refusing broken installers without a trace, and uninstalling while the user's files stay.
# Usage: check-run.sh <source dir> <app id>
set -uo pipefail
source=$1 app_id=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/lumarquill-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"
root=$HOME/.local/lib/lumarquill
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# A stand-in program folder for a version, laid out as the release bundles the real one.
payload() {
    local version=$1 folder=$work/payload-$1
    mkdir -p "$folder/bin" "$folder/share/applications" "$folder/share/metainfo" \
        "$folder/share/icons/hicolor/48x48/apps" "$folder/share/icons/hicolor/scalable/apps"
    printf '#!/bin/sh\n[ "$1" = --version ] && echo "Lumarquill %s+1"\n' "$version" >"$folder/bin/lumarquill"
    chmod 755 "$folder/bin/lumarquill"
    sed -e "s/@LUMARQUILL_APP_ID@/$app_id/g" -e 's/@LUMARQUILL_WM_CLASS@/Lumarquill/' \
        "$source/packaging/app.desktop.in" >"$folder/share/applications/$app_id.desktop"
    echo '<component/>' >"$folder/share/metainfo/$app_id.metainfo.xml"
    cp "$source/packaging/lumarquill.svg" "$folder/share/icons/hicolor/scalable/apps/$app_id.svg"
    rsvg-convert -w 48 -h 48 -o "$folder/share/icons/hicolor/48x48/apps/$app_id.png" "$source/packaging/lumarquill.svg"
    echo "$folder"
}
make_run() { # version [program folder]
    local folder=${2:-$(payload "$1")}
    "$source/packaging/make-run.sh" "$folder" "$1" "$app_id" "$work/Lumarquill-linux-v$1.run" || fail "make-run.sh $1"
    echo "$work/Lumarquill-linux-v$1.run"
}
# Started as the updater starts it: directly, no arguments, no terminal, from another folder.
run() { (cd / && "$@" </dev/null >"$work/out" 2>&1); }
current() { readlink "$root/current"; }
installed_version() { "$HOME/.local/bin/lumarquill" --version 2>/dev/null; }
unchanged_since() { # what the tree looked like before a refused install
    [ "$(cd "$HOME" && find . | sort)" = "$1" ] || fail "$2 left changes behind: $(diff <(echo "$1") <(cd "$HOME" && find . | sort))"
}

# 1. A first install, started with sh as the README shows.
run sh "$(make_run 1.0.0)" || fail "installing 1.0.0 failed: $(cat "$work/out")"
[ "$(installed_version)" = "Lumarquill 1.0.0+1" ] || fail "~/.local/bin/lumarquill reports '$(installed_version)'"
[ "$(current)" = 1.0.0 ] || fail "current names '$(current)'"
desktop=$XDG_DATA_HOME/applications/$app_id.desktop
grep -qx "Exec=$HOME/.local/bin/lumarquill" "$desktop" || fail "desktop entry does not start ~/.local/bin/lumarquill"
desktop-file-validate "$desktop" || fail "the installed desktop entry is invalid"
for icon in 48x48/apps/$app_id.png scalable/apps/$app_id.svg; do
    [ -f "$XDG_DATA_HOME/icons/hicolor/$icon" ] || fail "icon $icon missing"
done
[ -f "$XDG_DATA_HOME/metainfo/$app_id.metainfo.xml" ] || fail "metainfo missing"
grep -q "Lumarquill 1.0.0 is installed" "$work/out" || fail "the installer does not say what it did: $(cat "$work/out")"

# 2. Updates switch the version; the one replaced stays (it may be running), older ones go.
run "$(make_run 1.0.1)" || fail "updating to 1.0.1 failed: $(cat "$work/out")"
[ "$(installed_version)" = "Lumarquill 1.0.1+1" ] || fail "after the update the command reports '$(installed_version)'"
[ -x "$root/1.0.0/bin/lumarquill" ] || fail "the replaced version's folder went while it may still run"
run "$(make_run 1.0.2)" || fail "updating to 1.0.2 failed: $(cat "$work/out")"
[ ! -e "$root/1.0.0" ] || fail "the version before the previous one was not removed"
[ -d "$root/1.0.1" ] && [ "$(current)" = 1.0.2 ] || fail "after two updates: current '$(current)', folders $(ls "$root")"
# The same version again gets a folder of its own; the running one is not replaced in place.
run "$work/Lumarquill-linux-v1.0.2.run" || fail "installing 1.0.2 again failed: $(cat "$work/out")"
[ "$(current)" = "1.0.2~2" ] && [ -d "$root/1.0.2" ] || fail "reinstall: current '$(current)', folders $(ls "$root")"

# 3. Broken installers change nothing: a truncated file, and a program that does not run here.
before=$(cd "$HOME" && find . | sort)
good=$(make_run 1.0.3)
# Cut in the middle of the program it carries.
start=$(($(grep -abo '^__LUMARQUILL_PAYLOAD_BELOW__$' "$good" | cut -d: -f1) + 29))
head -c $((start + ($(stat -c %s "$good") - start) / 2)) "$good" >"$work/truncated.run" && chmod 755 "$work/truncated.run"
broken=$(payload 1.0.4) && printf '#!/bin/sh\necho "error while loading shared libraries" >&2; exit 127\n' >"$broken/bin/lumarquill"
for installer in "$work/truncated.run" "$(make_run 1.0.4 "$broken")"; do
    if run "$installer"; then fail "$(basename "$installer") succeeded"; fi
    grep -q "was not installed" "$work/out" || fail "$(basename "$installer") does not say it failed: $(cat "$work/out")"
    unchanged_since "$before" "$(basename "$installer")"
done
[ "$(installed_version)" = "Lumarquill 1.0.2+1" ] || fail "a refused installer changed the installed version"
# A file of the user's own where the command link goes is not overwritten.
mv "$HOME/.local/bin/lumarquill" "$work/link" && echo mine >"$HOME/.local/bin/lumarquill"
if run "$good"; then fail "installed over a file of the user's own in ~/.local/bin"; fi
[ "$(cat "$HOME/.local/bin/lumarquill")" = mine ] && [ "$(current)" = "1.0.2~2" ] || fail "the refused install changed things"
mv -f "$work/link" "$HOME/.local/bin/lumarquill"
if run "$good" --bogus; then fail "an unknown option was accepted"; fi

# 4. Uninstalling removes what was installed and nothing of the user's.
mkdir -p "$XDG_DATA_HOME/lumarquill" "$HOME/.config/Lumarquill" "$HOME/Documents/logs"
touch "$XDG_DATA_HOME/lumarquill/prompts.json" "$HOME/.config/Lumarquill/Lumarquill.conf" "$HOME/Documents/logs/log_2026-01-01.txt"
run "$good" --uninstall || fail "--uninstall failed: $(cat "$work/out")"
left=$(cd "$HOME" && find . -type f -o -type l | sort)
expected=$(printf '%s\n' ./.config/Lumarquill/Lumarquill.conf ./.local/share/lumarquill/prompts.json ./Documents/logs/log_2026-01-01.txt | sort)
[ "$left" = "$expected" ] || fail "after --uninstall: $(diff <(echo "$expected") <(echo "$left"))"

# 5. A version a Lumarquill still runs from stays, however often the same update is installed over it.
run "$(make_run 2.0.0)" || fail "installing 2.0.0 failed: $(cat "$work/out")"
cp /bin/sleep "$root/2.0.0/bin/stand-in" || fail "could not place the stand-in"
"$root/2.0.0/bin/stand-in" 300 </dev/null >/dev/null 2>&1 &
running=$!
update=$(make_run 2.0.1)
for attempt in 1 2; do
    run "$update" || fail "installing 2.0.1 (attempt $attempt) failed: $(cat "$work/out")"
done
[ -x "$root/2.0.0/bin/stand-in" ] || fail "installing the same update twice removed the folder a running Lumarquill uses"
grep -q "kept:.*2.0.0" "$work/out" || fail "the installer does not say why it kept 2.0.0: $(cat "$work/out")"
kill $running
wait $running 2>/dev/null
run "$update" || fail "installing 2.0.1 a third time failed: $(cat "$work/out")"
[ ! -e "$root/2.0.0" ] || fail "2.0.0 stayed once nothing ran from it"

# 6. An older version is refused over a newer one unless asked for.
before=$(cd "$HOME" && find . | sort)
if run "$good"; then fail "1.0.3 was installed over 2.0.1 without --downgrade"; fi
grep -q "2.0.1 is installed, which is newer than 1.0.3" "$work/out" || fail "the refusal does not say why: $(cat "$work/out")"
unchanged_since "$before" "the refused downgrade"
run "$good" --downgrade || fail "--downgrade failed: $(cat "$work/out")"
[ "$(installed_version)" = "Lumarquill 1.0.3+1" ] || fail "after --downgrade the command reports '$(installed_version)'"

# 7. A link of the person's own where the command goes is neither replaced nor removed.
echo mine >"$work/mine"
ln -sfn "$work/mine" "$HOME/.local/bin/lumarquill"
if run "$good"; then fail "installed over a link of the user's own in ~/.local/bin"; fi
run "$good" --uninstall || fail "--uninstall failed: $(cat "$work/out")"
[ "$(readlink "$HOME/.local/bin/lumarquill")" = "$work/mine" ] || fail "the person's own link was touched"

# 8. Home folders with characters that mean something to env, desktop entries or the shell.
for name in 'plain' 'with space' 'a=b' 'back\slash' "it's" '50%' 'dollar$x'; do
    (
        export HOME=$work/homes/$name XDG_DATA_HOME=$work/homes/$name/.local/share
        mkdir -p "$HOME"
        run "$work/Lumarquill-linux-v1.0.0.run" || { echo "FAIL: installing into '$name' failed: $(cat "$work/out")" >&2; exit 1; }
        bin=$HOME/.local/bin/lumarquill
        entry=$XDG_DATA_HOME/applications/$app_id.desktop
        [ "$("$bin" --version)" = "Lumarquill 1.0.0+1" ] || { echo "FAIL: '$name': the command does not run" >&2; exit 1; }
        desktop-file-validate "$entry" || { echo "FAIL: '$name': the desktop entry is invalid" >&2; exit 1; }
        # TryExec is a string: a backslash in it is written as two, and read back as the path.
        try_exec=$(sed -n 's/^TryExec=//p' "$entry")
        [ "${try_exec//\\\\/\\}" = "$bin" ] || { echo "FAIL: '$name': TryExec is '$try_exec'" >&2; exit 1; }
        run "$work/Lumarquill-linux-v1.0.0.run" --uninstall || { echo "FAIL: '$name': --uninstall failed" >&2; exit 1; }
        [ ! -e "$bin" ] || { echo "FAIL: '$name': --uninstall left the command" >&2; exit 1; }
    ) || status=1
done

[ $status -eq 0 ] && echo "installer in order"
exit $status
