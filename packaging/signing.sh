# Sourced by scripts/release and the assemble scripts: what a signed release has to agree on. Each check prints
# why it refuses on standard error and returns non-zero.

# The base64 line of the public key that belongs to a minisign secret key; the key's password on standard input.
minisign_public_key() {
    local secret=$1 folder
    folder=$(mktemp -d "${TMPDIR:-/tmp}/lumarquill-key.XXXXXX")
    if ! minisign -R -s "$secret" -p "$folder/key.pub" >/dev/null 2>&1; then
        rm -rf "$folder"
        echo "minisign could not read the secret key $secret (wrong password?)" >&2
        return 1
    fi
    sed -n 2p "$folder/key.pub"
    rm -rf "$folder"
}

# A value of a configured build's CMake cache (empty when it is not set).
cmake_cache_value() {
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" | tail -n 1
}

# A signed release must carry, compiled in, the key its files are signed with: otherwise the updater would trust
# whatever update.publicKey a settings file names.
require_update_key() {
    local build=$1 public=$2 compiled
    compiled=$(cmake_cache_value "$build" LUMARQUILL_UPDATE_PUBLIC_KEY | tr -d '[:space:]')
    if [ -z "$compiled" ]; then
        echo "a signed release needs its update key compiled in: add -DLUMARQUILL_UPDATE_PUBLIC_KEY=$public" >&2
        return 1
    fi
    if [ "$compiled" != "$public" ]; then
        echo "the build's update key ($compiled) is not the public half of the signing key ($public)" >&2
        return 1
    fi
}

# The subject's common name and the SHA-1 thumbprint (40 lower-case digits) of a certificate, PEM or DER.
certificate_field() {
    local certificate=$1 form
    for form in PEM DER; do
        if openssl x509 -inform "$form" -in "$certificate" -noout >/dev/null 2>&1; then
            case $2 in
            name) openssl x509 -inform "$form" -in "$certificate" -noout -subject -nameopt multiline |
                sed -n 's/^ *commonName *= //p' | head -n 1 ;;
            thumbprint) openssl x509 -inform "$form" -in "$certificate" -noout -fingerprint -sha1 |
                sed 's/^.*=//; s/://g' | tr 'A-F' 'a-f' ;;
            esac
            return 0
        fi
    done
    return 1
}

# The publisher a Windows build pins (a common name, or a thumbprint written with or without spaces and colons)
# must be the certificate's: the installer signed with it is the one the next update has to match.
require_pinned_publisher() {
    local build=$1 certificate=$2 pinned name thumbprint digits
    pinned=$(cmake_cache_value "$build" LUMARQUILL_AUTHENTICODE_PUBLISHER | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
    name=$(certificate_field "$certificate" name) || {
        echo "$certificate is not a certificate (PEM or DER)" >&2
        return 1
    }
    thumbprint=$(certificate_field "$certificate" thumbprint)
    if [ -z "$pinned" ]; then
        echo "the Windows build pins no publisher: add -DLUMARQUILL_AUTHENTICODE_PUBLISHER=\"$name\" (or $thumbprint)" >&2
        return 1
    fi
    digits=$(printf '%s' "$pinned" | tr -d ' :' | tr 'A-F' 'a-f')
    if [[ $digits =~ ^[0-9a-f]{40}$ ]]; then
        [ "$digits" = "$thumbprint" ] && return 0
    elif [ -n "$name" ] && [ "$pinned" = "$name" ]; then
        return 0
    fi
    echo "the Windows build pins the publisher \"$pinned\", but $certificate is \"$name\" ($thumbprint)" >&2
    return 1
}

# Signs <out dir>/<name> with the minisign secret key <key> (its password given), from inside the folder, so the
# trusted comment names the file as it is published: the updater refuses a signature whose comment names another.
minisign_published_file() {
    local out=$1 name=$2 key=$3 password=$4
    if ! (cd "$out" && printf '%s\n' "$password" | minisign -S -s "$key" -m "$name" >/dev/null 2>&1); then
        echo "minisign could not sign $name (wrong password?)" >&2
        return 1
    fi
    if ! grep -q "file:$name" "$out/$name.minisig"; then
        echo "$name.minisig does not name $name" >&2
        return 1
    fi
}
