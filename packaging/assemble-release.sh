#!/usr/bin/env bash
# Makes a built Lumarquill into its release files, in <out dir>: the Debian package and
# Lumarquill-linux-v<version>.run, with <file>.minisig beside each when LUMARQUILL_SIGNING_KEY names a minisign
# secret key whose password, if it has one, comes on standard input. scripts/release runs it after the build.
# Usage: assemble-release.sh <build dir> <version> <out dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/signing.sh"
build=$1 version=$2 out=$3
die() {
    echo "assemble-release.sh: $*" >&2
    exit 1
}
key=${LUMARQUILL_SIGNING_KEY:-}
password=""
if [ -n "$key" ]; then
    [ -r "$key" ] || die "LUMARQUILL_SIGNING_KEY names '$key', which cannot be read"
    IFS= read -r password || true
fi
reported=$("$build/bin/lumarquill" --version)
[[ $reported == "Lumarquill $version+"* ]] || die "the build reports '$reported', not version $version"

mkdir -p "$out"
tree=$(mktemp -d "${TMPDIR:-/tmp}/lumarquill-release.XXXXXX")
trap 'rm -rf "$tree"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tree/cpack" >/dev/null
cp "$tree"/cpack/*.deb "$out/"
cmake --install "$build" --prefix "$tree/lumarquill" --strip >/dev/null
rm -rf "$tree/lumarquill/share/man"
"$here/bundle-qt.sh" "$tree/lumarquill"
app_id=$(basename "$tree"/lumarquill/share/applications/*.desktop .desktop)
run=Lumarquill-linux-v$version.run
"$here/make-run.sh" "$tree/lumarquill" "$version" "$app_id" "$out/$run"

if [ -n "$key" ]; then
    for file in "$out"/*.deb "$out/$run"; do
        minisign_published_file "$out" "$(basename "$file")" "$key" "$password" || die "the release is not signed"
    done
fi
