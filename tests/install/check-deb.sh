#!/usr/bin/env bash
# Builds the Debian package of the build with CPack into a throw-away folder and checks what apt and lintian
# see: the run-time dependencies no linker finds (every Qt QML module the screens import), the recommended fonts
# and Qt's Wayland platform, no maintainer scripts, files only under /usr, and no lintian error or warning.
# Usage: check-deb.sh <build dir> <source dir>
set -uo pipefail
build=$1 source=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/lumarquill-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null || { echo "FAIL: cpack" >&2; exit 1; }
deb=$(ls "$out"/*.deb)
echo "built $(basename "$deb"), $(stat -c %s "$deb") bytes"
field() { dpkg-deb -f "$deb" "$1"; }
has() { [[ ", $(field "$1"), " == *", $2"[,\ ]* ]]; }

# What the QML imports at run time is found by nobody but us: each Qt module imported by the screens must come
# with the package that holds it.
qml=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/qt6/qml
for module in $(grep -rhoE '^import Qt[A-Za-z.]+' "$source/src/ui" | awk '{print $2}' | sort -u); do
    owner=$(dpkg -S "$qml/${module//.//}" 2>/dev/null | head -1 | cut -d: -f1)
    [ -n "$owner" ] || { fail "no installed package holds the QML module $module"; continue; }
    has Depends "$owner" || fail "Depends lacks $owner, which holds the QML module $module"
done
for package in libqt6core6 libqt6quick6 libsodium23 libqt6svg6; do
    has Depends "$package" || fail "Depends lacks $package"
done
for package in fonts-noto-cjk fonts-noto-color-emoji qt6-wayland; do
    has Recommends "$package" || fail "Recommends lacks $package"
done
for name in Maintainer Section Description Version; do
    [ -n "$(field "$name")" ] || fail "no $name field"
done

# Installing and removing runs nothing: no maintainer script could touch a home folder.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -vxE '|control|md5sums')
[ -z "$scripts" ] || fail "maintainer scripts in the package: $scripts"
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -vE '^\./(usr/.*)?$')
[ -z "$outside" ] || fail "files outside /usr: $outside"

report=$(lintian --fail-on error,warning "$deb" 2>&1)
lintian_status=$?
grep -v 'running with root privileges' <<<"$report"
[ $lintian_status -eq 0 ] || fail "lintian reports errors or warnings"
exit $status
