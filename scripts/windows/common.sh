# Shared by the scripts in this folder: where the Windows toolchain lives, and the apt source entries that
# bring Debian's source packages.
toolchain_qt_version=6.4.2
toolchain=${LUMARQUILL_WINDOWS_TOOLCHAIN:-"${XDG_CACHE_HOME:-$HOME/.cache}/lumarquill/windows-toolchain/$toolchain_qt_version"}

# What the toolchain is made of, in the order it is built.
toolchain_pieces=(qtbase qtshadertools qtdeclarative qtsvg qttranslations qcoro simdjson libsodium rapidjson minisign)

# True when every piece of the toolchain has been built (or, for one it can go without, found unavailable).
toolchain_ready() {
    local piece
    for piece in "${toolchain_pieces[@]}"; do
        [ -f "$toolchain/.built/$piece" ] || return 1
    done
}

# Adds deb-src entries for the mirrors and suites the deb entries already name, so `apt-get source` finds the
# sources of the very versions installed.
ensure_source_entries() {
    local list=/etc/apt/sources.list.d/lumarquill-sources.sources f
    [ -f "$list" ] && return 0
    {
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] || continue
            grep -q '^URIs:.*debian' "$f" || continue
            sed -e 's/^Types:.*/Types: deb-src/' "$f"
            echo
        done
    } >"$list.tmp"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list >/etc/apt/sources.list.d/lumarquill-sources.list
    fi
    mv "$list.tmp" "$list"
    apt-get update -o DPkg::Lock::Timeout=600 >/dev/null
}
