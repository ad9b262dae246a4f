#!/usr/bin/env bash
# What a signed release has to agree on, checked before anything is built: the update key compiled in must be the
# signing key's public half, and the Windows build's pinned publisher must be the Authenticode certificate's.
# The checks themselves (packaging/signing.sh) over tables of cases, then scripts/release refusing.
# Usage: check-release-signing.sh <source dir>
set -uo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/lumarquill-signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$source/packaging/signing.sh"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
# expect <accept|refuse> <what> <command...>
expect() {
    local want=$1 what=$2 got
    shift 2
    if "$@" 2>"$work/said"; then got=accept; else got=refuse; fi
    [ "$got" = "$want" ] || fail "$what: expected $want, got $got ($(cat "$work/said"))"
}

# --- The signing key's public half ------------------------------------------------------------------------
printf '' | minisign -G -W -p "$work/plain.pub" -s "$work/plain.key" >/dev/null 2>&1
printf 'secret\nsecret\n' | minisign -G -p "$work/locked.pub" -s "$work/locked.key" >/dev/null 2>&1
printf '' | minisign -G -W -p "$work/other.pub" -s "$work/other.key" >/dev/null 2>&1
plain=$(sed -n 2p "$work/plain.pub")
locked=$(sed -n 2p "$work/locked.pub")
other=$(sed -n 2p "$work/other.pub")
[ "$(printf '\n' | minisign_public_key "$work/plain.key")" = "$plain" ] || fail "the public half of a key without password"
[ "$(printf 'secret\n' | minisign_public_key "$work/locked.key")" = "$locked" ] || fail "the public half of a locked key"
expect refuse "a locked key with the wrong password" eval 'printf "wrong\n" | minisign_public_key "$work/locked.key" >/dev/null'

# --- The compiled-in update key (a build's CMake cache) -----------------------------------------------------
while IFS='|' read -r want compiled what; do
    mkdir -p "$work/build"
    printf 'LUMARQUILL_VERSION:STRING=1.0.1\nLUMARQUILL_UPDATE_PUBLIC_KEY:STRING=%s\n' "$(eval echo "$compiled")" \
        >"$work/build/CMakeCache.txt"
    expect "$want" "update key: $what" require_update_key "$work/build" "$plain"
done <<'CASES'
refuse||no key compiled in
refuse|$other|another key compiled in
refuse|$locked|the key of another signer
accept|$plain|the signing key's public half
accept| $plain |the same key with spaces around it
CASES
rm -f "$work/build/CMakeCache.txt"
touch "$work/build/CMakeCache.txt"
expect refuse "update key: a cache without the option" require_update_key "$work/build" "$plain"

# --- The pinned publisher and the Authenticode certificate ---------------------------------------------------
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/code.key" -out "$work/code.pem" -days 2 \
    -subj '/O=Lumarquill/CN=Lumarquill Test Publisher' -addext extendedKeyUsage=codeSigning >/dev/null 2>&1
openssl x509 -in "$work/code.pem" -outform DER -out "$work/code.der"
echo "not a certificate" >"$work/garbage.pem"
thumbprint=$(openssl x509 -in "$work/code.pem" -noout -fingerprint -sha1 | sed 's/^.*=//')
plain_thumbprint=$(printf '%s' "$thumbprint" | tr -d ':' | tr 'A-F' 'a-f')
spaced_thumbprint=$(printf '%s' "$thumbprint" | tr ':' ' ')
while IFS='|' read -r want pinned certificate what; do
    printf 'LUMARQUILL_AUTHENTICODE_PUBLISHER:STRING=%s\n' "$(eval echo "\"$pinned\"")" >"$work/build/CMakeCache.txt"
    expect "$want" "publisher: $what" require_pinned_publisher "$work/build" "$work/$certificate"
done <<'CASES'
refuse||code.pem|no publisher pinned
accept|Lumarquill Test Publisher|code.pem|the certificate's common name
accept|Lumarquill Test Publisher|code.der|the common name of a DER certificate
refuse|Lumarquill|code.pem|the organisation, not the common name
refuse|lumarquill test publisher|code.pem|the common name in other letter case
accept|$thumbprint|code.pem|the thumbprint as openssl prints it
accept|$plain_thumbprint|code.pem|the thumbprint as plain digits
accept|$spaced_thumbprint|code.pem|the thumbprint as Windows shows it
refuse|0000000000000000000000000000000000000000|code.pem|another thumbprint
refuse|Lumarquill Test Publisher|garbage.pem|a file that is no certificate
CASES

# --- scripts/release refuses before building anything ----------------------------------------------------
release() { # expected message, then extra options
    local message=$1
    shift
    if printf '\n' | LUMARQUILL_RELEASE_PLATFORMS=linux LUMARQUILL_SIGNING_KEY="$work/plain.key" \
        LUMARQUILL_RELEASE_DIR="$work/dist" LUMARQUILL_RELEASE_BUILD_DIR="$work/release-build" \
        "$source/scripts/release" 1.0.1 "$@" >"$work/release.log" 2>&1; then
        fail "scripts/release $* made a release"
    fi
    grep -qF -- "$message" "$work/release.log" || fail "scripts/release $* did not say '$message': $(tail -n 3 "$work/release.log")"
    [ ! -e "$work/dist" ] || fail "scripts/release $* left release files"
    [ ! -e "$work/release-build/bin/lumarquill" ] || fail "scripts/release $* built before refusing"
}
release "a signed release needs its update key compiled in"
release "is not the public half of the signing key" -DLUMARQUILL_UPDATE_PUBLIC_KEY="$other"
LUMARQUILL_AUTHENTICODE_CERT="$work/code.pem" release "needs both LUMARQUILL_AUTHENTICODE_CERT and LUMARQUILL_AUTHENTICODE_KEY" \
    -DLUMARQUILL_UPDATE_PUBLIC_KEY="$plain"
exit $status
