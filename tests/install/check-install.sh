#!/usr/bin/env bash
# Installs the build into a throw-away prefix and checks the tree a user or a package gets: the executable, a
# desktop entry and metainfo that the freedesktop validators accept and that agree with each other and with the
# window, and every icon size. Usage: check-install.sh <build dir> <app id> <WM class> <version> <icon sizes...>
set -uo pipefail
build=$1 app_id=$2 wm_class=$3 version=$4
shift 4
prefix=$(mktemp -d "${TMPDIR:-/tmp}/lumarquill-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install" >&2; exit 1; }

desktop=share/applications/$app_id.desktop
metainfo=share/metainfo/$app_id.metainfo.xml
expected=(bin/lumarquill "$desktop" "$metainfo" "share/icons/hicolor/scalable/apps/$app_id.svg"
          share/doc/lumarquill/copyright share/doc/lumarquill/changelog.gz share/man/man1/lumarquill.1.gz)
for size in "$@"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done

# Exactly these files: nothing missing, and no headers, static libraries or test programs along with them.
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
    fail "installed files differ from the expected ones:"
    diff <(echo "$wanted") <(echo "$actual") >&2
fi

[ -x "$prefix/bin/lumarquill" ] || fail "bin/lumarquill is not executable"
reported=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/lumarquill" --version)
[[ "$reported" == "Lumarquill $version+"* ]] || fail "installed program reports '$reported', expected version $version"

desktop-file-validate "$prefix/$desktop" || fail "desktop-file-validate refused $desktop"
appstreamcli validate --no-net "$prefix/$metainfo" || fail "appstreamcli refused $metainfo"

key() { sed -n "s/^$1=//p" "$prefix/$desktop"; }
[ "$(key Icon)" = "$app_id" ] || fail "desktop entry names icon '$(key Icon)', expected $app_id"
[ "$(key StartupWMClass)" = "$wm_class" ] || fail "StartupWMClass is '$(key StartupWMClass)', the window's class is $wm_class"
[ "$(key Exec)" = lumarquill ] || fail "Exec is '$(key Exec)'"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$prefix/$metainfo" ||
    fail "metainfo does not launch $app_id.desktop"
grep -Eq "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$prefix/$metainfo" ||
    fail "metainfo has no release $version with a date"

for size in "$@"; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$png" ] || continue
    dimensions=$(identify -format '%wx%h' "$png" 2>/dev/null)
    [ "$dimensions" = "${size}x${size}" ] || fail "$png is '$dimensions', expected ${size}x${size}"
done

[ $status -eq 0 ] && echo "install tree in order: ${#expected[@]} files"
exit $status
