#!/bin/bash
# Lumarquill @LUMARQUILL_VERSION@ for Linux: a per-user installer that needs no root.
#
#   Lumarquill-linux-v@LUMARQUILL_VERSION@.run               install, or update an installed version
#   Lumarquill-linux-v@LUMARQUILL_VERSION@.run --downgrade   install even over a newer installed version
#   Lumarquill-linux-v@LUMARQUILL_VERSION@.run --uninstall   remove what an installer put in place
#
# It installs the program, with the Qt libraries, plugins and QML modules it runs on, into
# ~/.local/lib/lumarquill/<version>, points ~/.local/lib/lumarquill/current and ~/.local/bin/lumarquill at it,
# and puts the desktop entry, metainfo and icons under ${XDG_DATA_HOME:-~/.local/share}. The switch to the new
# version is one rename: a Lumarquill that is running keeps its own folder as long as it runs. Nothing is
# changed when a step fails. The prompt library, settings and logs are never touched.
# Started as "sh <file>", it runs itself again with bash (a shell reads one command at a time, so this line runs
# before any bash-only line is read).
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
set -euo pipefail
umask 022

version='@LUMARQUILL_VERSION@'
app_id='@LUMARQUILL_APP_ID@'
me=$(basename "$0")

say() { printf '%s\n' "$*"; }
die() {
    printf '%s: %s\n' "$me" "$*" >&2
    exit 1
}
# Paths below the home folder are shown as ~/..., as people know them.
show() { case $1 in "$HOME"/*) printf '~/%s' "${1#"$HOME"/}" ;; *) printf '%s' "$1" ;; esac; }

[ -n "${HOME:-}" ] && [ -d "$HOME" ] || die "HOME does not name an existing folder"
root=$HOME/.local/lib/lumarquill
bin_dir=$HOME/.local/bin
bin_link=$bin_dir/lumarquill
data=${XDG_DATA_HOME:-}
case $data in /*) ;; *) data=$HOME/.local/share ;; esac
desktop=$data/applications/$app_id.desktop
metainfo=$data/metainfo/$app_id.metainfo.xml
icons=$data/icons/hicolor

usage() {
    say "Lumarquill $version installer"
    say "Usage: $me              install Lumarquill $version for $(id -un) (or update to it)"
    say "       $me --downgrade  the same, also when a newer version is installed"
    say "       $me --uninstall  remove Lumarquill installed this way (your prompts, settings and logs stay)"
}

# One installer at a time for this home folder.
lock() {
    mkdir -p "$root"
    exec 9>"$root/.lock"
    flock -n 9 || die "another Lumarquill installer is running; try again when it has finished"
}

# Writes a file next to its destination, then renames it into place, so nobody sees half a file.
put() {
    local source=$1 target=$2 temporary
    mkdir -p "$(dirname "$target")"
    temporary=$(mktemp "$target.XXXXXX")
    cat "$source" >"$temporary"
    chmod 644 "$temporary"
    mv -f "$temporary" "$target"
}

# Points link at target by renaming a fresh link over it: at every moment it names the old or the new target.
relink() {
    local target=$1 link=$2 temporary
    temporary=$(dirname "$link")/.$(basename "$link").$$
    ln -sfn "$target" "$temporary"
    mv -fT "$temporary" "$link"
}

# The desktop entry's Exec value for the command's absolute path, quoted where the path needs it.
exec_value() {
    case $1 in
    *[!A-Za-z0-9/._+-]*)
        local escaped=${1//\\/\\\\\\\\}
        escaped=${escaped//\"/\\\\\"}
        escaped=${escaped//\`/\\\\\`}
        escaped=${escaped//\$/\\\\\$}
        printf '"%s"' "${escaped//%/%%}"
        ;;
    *) printf '%s' "$1" ;;
    esac
}

# A desktop entry's string value (TryExec): a backslash is written as two.
string_value() { printf '%s' "${1//\\/\\\\}"; }

# The version the current link names ("1.0.2" for 1.0.2~2), or nothing.
installed_version() {
    local name
    name=$(readlink "$root/current" 2>/dev/null) || return 0
    printf '%s' "${name%%~*}"
}

# Whether a process of this user runs a program inside folder (it may be a Lumarquill that is still open).
in_use() {
    local folder exe link
    folder=$(cd "$1" && pwd -P) || return 1
    for exe in /proc/[0-9]*/exe; do
        link=$(readlink "$exe" 2>/dev/null) || continue
        case $link in "$folder"/*) return 0 ;; esac
    done
    return 1
}

# Menus watch their folders; the icon theme's time stamp tells icon caches to look again.
refresh_menus() {
    [ ! -d "$icons" ] || touch "$icons" 2>/dev/null || true
}

# Set while installing; read by on_exit, which also runs after a failure inside install.
staging="" target="" switched=no

# On a failure before the switch, the new folder goes again and current still names the version that was there.
on_exit() {
    local status=$?
    [ -z "$staging" ] || rm -rf "$staging" "$staging.log"
    [ $status -ne 0 ] || return 0
    if [ $switched = no ]; then
        [ -z "$target" ] || rm -rf "$target"
        printf '%s: Lumarquill %s was not installed; what was installed before is unchanged\n' "$me" "$version" >&2
    else
        printf '%s: Lumarquill %s is installed, but the step above failed\n' "$me" "$version" >&2
    fi
}

install() {
    local downgrade=$1
    # A file or a link of the person's own is theirs: only a link an earlier install made is replaced.
    if { [ -e "$bin_link" ] || [ -L "$bin_link" ]; } && ! { [ -L "$bin_link" ] && [[ $(readlink "$bin_link") == "$root/"* ]]; }; then
        die "$(show "$bin_link") exists and is not a link from an earlier install; move it away and run the installer again"
    fi
    lock
    local installed
    installed=$(installed_version)
    if [ -n "$installed" ] && [ $downgrade = no ] && [ "$installed" != "$version" ] &&
        [ "$(printf '%s\n%s\n' "$installed" "$version" | sort -V | tail -n 1)" = "$installed" ]; then
        die "Lumarquill $installed is installed, which is newer than $version; run $me --downgrade to install $version anyway"
    fi

    local previous=""
    staging=$(mktemp -d "$root/.unpacking.XXXXXX")
    trap on_exit EXIT
    trap 'exit 130' INT TERM HUP

    say "Installing Lumarquill $version for $(id -un)..."
    local payload
    payload=$(awk '/^__LUMARQUILL_PAYLOAD_BELOW__$/ { print NR + 1; exit }' "$0")
    [ -n "$payload" ] || die "this installer carries no program (the file is damaged)"
    if ! tail -n +"$payload" "$0" | tar -xz -C "$staging" 2>"$staging.log"; then
        local reason
        reason=$(tail -n 1 "$staging.log")
        die "could not unpack the program (${reason:-the file is damaged}); is the disk full?"
    fi
    rm -f "$staging.log"

    # The unpacked program must run here before anything points at it.
    local reported
    # In a subshell rather than through env, which would take a path with "=" in it for an assignment.
    if ! reported=$(unset DISPLAY WAYLAND_DISPLAY && "$staging/bin/lumarquill" --version 2>&1) ||
        [[ $reported != "Lumarquill $version+"* ]]; then
        die "the unpacked program does not run on this system: ${reported:-no answer}"
    fi

    # A folder of its own even when this version is installed again: the running one is never replaced in place.
    target=$root/$version
    local n=2
    while [ -e "$target" ]; do
        target=$root/$version~$n
        n=$((n + 1))
    done
    mv -T "$staging" "$target"

    # Launchers find the program through the stable ~/.local/bin link, whatever the version.
    local entry
    entry=$(mktemp "$root/.entry.XXXXXX")
    sed -e "s|^Exec=lumarquill\$|Exec=$(exec_value "$bin_link" | sed 's/[|&\\]/\\&/g')|" \
        -e "s|^TryExec=lumarquill\$|TryExec=$(string_value "$bin_link" | sed 's/[|&\\]/\\&/g')|" \
        "$target/share/applications/$app_id.desktop" >"$entry"
    put "$entry" "$desktop"
    rm -f "$entry"
    put "$target/share/metainfo/$app_id.metainfo.xml" "$metainfo"
    local icon installed_icons=0
    for icon in "$target"/share/icons/hicolor/*/apps/"$app_id".*; do
        put "$icon" "$icons/${icon#"$target"/share/icons/hicolor/}"
        installed_icons=$((installed_icons + 1))
    done

    previous=$(readlink "$root/current" 2>/dev/null || true)
    relink "$(basename "$target")" "$root/current"
    switched=yes
    mkdir -p "$bin_dir"
    relink "$root/current/bin/lumarquill" "$bin_link"
    refresh_menus

    say "  program:       $(show "$target")"
    say "  command:       $(show "$bin_link")"
    say "  menu entry:    $(show "$desktop")"
    say "  icons:         $installed_icons under $(show "$icons")"
    # The version just replaced may still be running: it stays until the next update. Older ones go, unless a
    # Lumarquill still runs from one (the same version installed twice leaves the running one behind two links).
    local folder
    for folder in "$root"/*; do
        [ -d "$folder" ] && [ ! -L "$folder" ] || continue
        case $(basename "$folder") in "$(basename "$target")" | "$previous") continue ;; esac
        if in_use "$folder"; then
            say "  kept:          $(show "$folder") (a Lumarquill still runs from it)"
            continue
        fi
        rm -rf "$folder"
        say "  removed:       $(show "$folder")"
    done
    if [ -n "$previous" ] && [ "$previous" != "$(basename "$target")" ]; then
        say "  replaced:      ${previous%%~*} (its folder stays until the next update, so a running Lumarquill keeps working)"
    fi
    say "Lumarquill $version is installed. Start it from the applications menu or with $(show "$bin_link")."
    case ":$PATH:" in
    *":$bin_dir:"*) ;;
    *) say "Note: $(show "$bin_dir") is not on your PATH yet; Debian adds it when you next log in." ;;
    esac
}

uninstall() {
    local removed=0 path
    [ ! -d "$root" ] || lock
    if [ -L "$bin_link" ] && [[ $(readlink "$bin_link") == "$root/"* ]]; then
        rm -f "$bin_link" && say "  removed: $(show "$bin_link")" && removed=1
    fi
    for path in "$desktop" "$metainfo" "$icons"/*/apps/"$app_id".*; do
        [ -e "$path" ] || continue
        rm -f "$path" && say "  removed: $(show "$path")" && removed=1
    done
    if [ -d "$root" ]; then
        rm -rf "$root" && say "  removed: $(show "$root")" && removed=1
    fi
    refresh_menus
    if [ $removed -eq 1 ]; then
        say "Lumarquill is uninstalled."
    else
        say "Lumarquill was not installed here; nothing to remove."
    fi
    say "Your prompt library, settings and logs are left in place."
}

case "${1:-}" in
"") [ $# -eq 0 ] || die "unexpected argument (try --help)"; install no ;;
--downgrade) [ $# -eq 1 ] || die "unexpected argument (try --help)"; install yes ;;
--uninstall) uninstall ;;
-h | --help) usage ;;
*)
    printf '%s: unknown option %s (try --help)\n' "$me" "$1" >&2
    exit 2
    ;;
esac
exit 0
