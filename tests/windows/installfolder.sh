#!/usr/bin/env bash
# The Windows installer in a folder that is not only its own, under Wine: what it and its uninstaller remove is
# what they put there, nothing else. Installed with /S /D= into a folder that already holds a .git, a .config, a
# portable Lumarquill with its library, a copy named like a version and a file, updated twice (as the updater
# starts it, without /D=) and uninstalled, all of these stay as they were while everything of ours goes, also when
# lines naming them were added to the list of what is installed. Links in a version folder stay, with what they
# point at, and the folder holding them stays listed until they are gone. The uninstaller of an install in another
# folder leaves the "Installed apps" entry of the one it names. An install made by an earlier installer, which
# kept no record of what it made, is updated and uninstalled as well, an uninstaller started while an installer
# runs removes nothing, and an uninstall.exe of another program is not replaced.
#
#   tests/windows/installfolder.sh <installer of a version> <its version> <installer of the next> <next version>
#
# NSIS takes /D= unquoted, so these folders have no spaces in their names (Wine quotes an argument with one).
# Run by tests/windows/releaseloop.sh with the installers it makes (WINEPREFIX set, no Lumarquill installed).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/../.." && pwd)
first=$1 version=$2 second=$3 next=$4
: "${WINEPREFIX:?run through scripts/windows/test}"
wine=${LUMARQUILL_WINE:-wine}
check_label="windows install folder"
. "$here/checks.sh"

app_id=$(grep -o 'set(LUMARQUILL_APP_ID "[^"]*")' "$checkout/CMakeLists.txt" | cut -d'"' -f2)
uninstall_key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$app_id"
user_dir="$WINEPREFIX/drive_c/users/${USER:-$(id -un)}"
programs="$user_dir/AppData/Local/Programs/Lumarquill"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Lumarquill.lnk"
entry() { "$wine" reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }

# The named entries of a folder, each file with its checksum, so that any change to them shows.
snapshot() {
    local folder=$1
    shift
    (cd "$folder" && find "$@" 2>&1 | sort | while read -r path; do
        if [ -f "$path" ]; then echo "$path $(md5sum <"$path")"; else echo "$path"; fi
    done)
}
top_level() { ls -A "$1" 2>/dev/null | sort | tr '\n' ' '; }
install() { "$wine" "$@" >/dev/null 2>&1; }
# The uninstaller goes on from a copy of itself in the temporary folder, so that it can delete itself.
uninstall() {
    local folder=$1
    "$wine" "$(winepath -w "$folder/uninstall.exe")" /S >/dev/null 2>&1
    wait_for 60 eval '[ ! -e "$folder/uninstall.exe" ] && [ -z "$(entry DisplayName)" ]'
}
clean_slate() {
    rm -rf "$programs" "$shortcut"
    "$wine" reg delete "$uninstall_key" /f >/dev/null 2>&1
}

# --- A folder of the person's own, given with /D= ------------------------------------------------------------
clean_slate
tools="$WINEPREFIX/drive_c/Tools"
rm -rf "$tools"
mkdir -p "$tools/.git/objects/4b" "$tools/.config/editor" "$tools/Portable Lumarquill" "$tools/0.9.0"
echo "ref: refs/heads/main" >"$tools/.git/HEAD"
echo "blob" >"$tools/.git/objects/4b/825dc642cb6eb9a060e54bf8d69288fbee4904"
echo "theme=dark" >"$tools/.config/editor/settings.ini"
cp "$first" "$tools/Portable Lumarquill/lumarquill.exe"
echo '[{"id":"p","title":"Portable","content":"kept","tags":[]}]' >"$tools/Portable Lumarquill/prompts.json"
# A copy the person keeps, named like a version folder of ours.
cp "$first" "$tools/0.9.0/lumarquill.exe"
echo "notes" >"$tools/notes.txt"
theirs=(.git .config "Portable Lumarquill" 0.9.0 notes.txt)
before=$(snapshot "$tools" "${theirs[@]}")
unchanged() { [ "$(snapshot "$tools" "${theirs[@]}")" = "$before" ]; }
only_theirs() { [ "$(top_level "$tools")" = "$(printf '%s\n' "${theirs[@]}" | sort | tr '\n' ' ')" ]; }

install "$first" /S "/D=$(winepath -w "$tools")"
check "installed with /S /D= into a folder holding other things, exit status 0" test $? -eq 0
check "$version is in its own folder there" test -f "$tools/$version/lumarquill.exe"
check "the .git, the .config, the portable copy, the 0.9.0 copy and the file are untouched" unchanged
install "$second" /S
check "the update started without /D= exits 0" test $? -eq 0
check "and goes into the same folder" eval '[ -f "$tools/$next/lumarquill.exe" ] && [ ! -e "$programs/$next" ] &&
    [ "$(entry InstallLocation)" = "$(winepath -w "$tools")" ]'
check "the person's things are untouched after the update" unchanged
install "$second" /S
check "the same version installed again exits 0" test $? -eq 0
check "and removes the folder of $version, which it made" eval '[ -f "$tools/$next-2/lumarquill.exe" ] && [ ! -e "$tools/$version" ]'
check "the person's things are untouched after the second update" unchanged
# Put there after the install: the uninstaller leaves them too.
mkdir -p "$tools/.vscode" "$tools/Portable2"
echo "{}" >"$tools/.vscode/settings.json"
cp "$first" "$tools/Portable2/lumarquill.exe"
echo "[]" >"$tools/Portable2/prompts.json"
theirs+=(.vscode Portable2)
before=$(snapshot "$tools" "${theirs[@]}")
# Lines another program or a person added to the list: names that are not of the forms the installer writes, and
# the person's copy named like a version.
printf '%s\r\n' '..' '..\Windows' 'C:\Users' .git 'Portable Lumarquill' '0.9.0\..\.config' 0.9.0 \
    >>"$tools/lumarquill-installed.txt"
check "the uninstaller finishes" uninstall "$tools"
check "it leaves exactly the person's things, untouched" \
    eval 'only_theirs && unchanged && [ ! -e "$shortcut" ]'

# --- A link the person put in a version folder ---------------------------------------------------------------
# Wine shows a Unix symbolic link to a folder as Windows shows a junction: a folder that is a reparse point.
clean_slate
notes="$user_dir/Documents/Notes"
rm -rf "$notes"
mkdir -p "$notes/2027"
echo "my notes" >"$notes/2027/today.txt"
notes_before=$(snapshot "$notes" .)
install "$first" /S
ln -s "$notes" "$programs/$version/notes"
ln -s "$notes/2027" "$programs/$version/platforms/year"
check "the uninstaller finishes over a version folder holding links" uninstall "$programs"
check "what the links point at stays as it was" eval '[ "$(snapshot "$notes" .)" = "$notes_before" ]'
check "the links stay, with the folders holding them and the list naming them" eval \
    '[ -L "$programs/.removing-$version/notes" ] && [ -L "$programs/.removing-$version/platforms/year" ] &&
     grep -q "^\.removing-$version" "$programs/lumarquill-installed.txt" && [ ! -e "$programs/uninstall.exe" ]'
# The same links found by updates: the folder holding them stays, listed, also when a later update removes a folder
# of the same version (whose name for the removal is then taken), and goes once the links are gone.
clean_slate
install "$first" /S
ln -s "$notes" "$programs/$version/notes"
install "$second" /S
install "$second" /S
check "an update that removes a version folder holding links leaves what they point at" \
    eval '[ "$(snapshot "$notes" .)" = "$notes_before" ] && [ -L "$programs/.removing-$version/notes" ]'
install "$first" /S /downgrade
install "$second" /S
install "$second" /S
recorded() { grep -qx "$1" <(tr -d '\r' <"$programs/lumarquill-installed.txt"); }
check "a later one removing $version again keeps both folders listed" \
    eval 'recorded ".removing-$version" && recorded "$version" && [ -f "$programs/$version/lumarquill.exe" ]'
rm "$programs/.removing-$version/notes"
check "once the link is gone the uninstaller removes them, and the folder" \
    eval 'uninstall "$programs" && [ ! -e "$programs" ] && [ "$(snapshot "$notes" .)" = "$notes_before" ]'
rm -rf "$programs" "$notes"

# --- The uninstaller of an install in another folder ---------------------------------------------------------
# Installed into Lumarquill's folder, then into a /D= folder: "Installed apps" names the second, which the first's
# uninstaller leaves as it is.
clean_slate
install "$first" /S
second_tools="$WINEPREFIX/drive_c/Tools2"
rm -rf "$second_tools"
install "$second" /S "/D=$(winepath -w "$second_tools")"
check "installed again into another folder with /D=" test -f "$second_tools/$next/lumarquill.exe"
"$wine" "$(winepath -w "$programs/uninstall.exe")" /S >/dev/null 2>&1
wait_for 60 test ! -e "$programs/uninstall.exe"
check "the first folder's uninstaller leaves the other install, its Installed apps entry and its shortcut" eval \
    '[ ! -e "$programs" ] && [ -f "$second_tools/$next/lumarquill.exe" ] && [ -f "$shortcut" ] &&
     [ "$(entry InstallLocation)" = "$(winepath -w "$second_tools")" ] && [ "$(entry DisplayVersion)" = "$next" ]'
check "whose own uninstaller then removes them" eval 'uninstall "$second_tools" && [ ! -e "$second_tools" ] && [ ! -e "$shortcut" ]'
rm -rf "$second_tools"

# --- An uninstaller started while an installer runs ----------------------------------------------------------
clean_slate
install "$second" /S
programs_before=$(snapshot "$programs" .)
# Without /S the older installer stops at its message about the newer version installed, and waits there. Its
# message box is titled as its window, less the window's trailing space.
"$wine" "$first" >/dev/null 2>&1 &
waiting=$!
check "an installer waits at its message" wait_for 60 eval 'xdotool search --name "^Lumarquill $version [^ ]+\$" >/dev/null'
# Started with _?= the uninstaller runs from where it is and its exit status is its own.
"$wine" "$(winepath -w "$programs/uninstall.exe")" /S "_?=$(winepath -w "$programs")" >/dev/null 2>&1
status=$?
check "an uninstaller started meanwhile stops (status $status) and removes nothing" \
    eval '[ $status -ne 0 ] && [ "$(snapshot "$programs" .)" = "$programs_before" ] && [ "$(entry DisplayVersion)" = "$next" ]'
kill "$waiting" 2>/dev/null
wait "$waiting" 2>/dev/null
check "and removes everything of ours once the installer has ended" eval 'uninstall "$programs" && [ ! -e "$programs" ]'

# --- An install by an earlier installer, which kept no record ------------------------------------------------
clean_slate
install "$first" /S
# What an earlier installer left: no record, no marks in the version folders, an older version folder that a
# running Lumarquill kept, an unpacking folder of an installation cut off; beside them a folder of the person's.
rm -f "$programs/lumarquill-installed.txt" "$programs/$version/installed-by-lumarquill.txt"
mkdir -p "$programs/0.9.0" "$programs/.installing-$version/platforms" "$programs/backup"
cp "$first" "$programs/0.9.0/lumarquill.exe"
cp "$first" "$programs/backup/lumarquill.exe"
install "$second" /S
check "an update over an install that kept no record exits 0" test $? -eq 0
check "and removes the earlier installer's older version folder and cut-off unpacking folder" \
    eval '[ ! -e "$programs/0.9.0" ] && [ ! -e "$programs/.installing-$version" ]'
check "the version it replaces stays, and the folder that is not named like a version" \
    eval '[ -f "$programs/$version/lumarquill.exe" ] && [ -f "$programs/backup/lumarquill.exe" ]'
check "the uninstaller then leaves only that folder" \
    eval 'uninstall "$programs" && [ "$(top_level "$programs")" = "backup " ] && [ -f "$programs/backup/lumarquill.exe" ]'
rm -rf "$programs"

# --- Another program's uninstall.exe -------------------------------------------------------------------------
clean_slate
other="$WINEPREFIX/drive_c/OtherTools"
rm -rf "$other"
mkdir -p "$other"
echo "another program's uninstaller" >"$other/uninstall.exe"
other_before=$(snapshot "$other" .)
install "$first" /S "/D=$(winepath -w "$other")"
status=$?
check "a /D= folder holding another program's uninstall.exe is refused (status $status)" test $status -ne 0
check "and stays as it was, with nothing installed" \
    eval '[ "$(snapshot "$other" .)" = "$other_before" ] && [ -z "$(entry DisplayName)" ]'
rm -rf "$tools" "$other"

echo "windows install folder: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
