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

# Configures a Windows build in the folder given, with the toolchain's Qt and libraries; further arguments go to
# CMake (the compiler cache, the version, the update key...).
windows_configure() {
    local build_dir=$1 checkout
    shift
    checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    cmake -S "$checkout" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${LUMARQUILL_BUILD_TYPE:-Release}" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain/qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_PREFIX_PATH="$toolchain/deps" -DLUMARQUILL_BUILD_BENCH=OFF "$@" >/dev/null
}
