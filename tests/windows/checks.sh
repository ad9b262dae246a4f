# Sourced by the Windows end-to-end scripts: named checks that are counted, and waiting for a condition. Set
# check_label (what the lines name, such as "windows e2e") before the first check.
passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "PASS   : $check_label: $what"
        passed=$((passed + 1))
    else
        echo "FAIL!  : $check_label: $what"
        failed=$((failed + 1))
    fi
}

# Waits up to $1 seconds for a command to succeed.
wait_for() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 4))); do
        "$@" && return 0
        sleep 0.25
    done
    return 1
}
