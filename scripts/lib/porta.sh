# shellcheck shell=bash
# porta_libera: prints a TCP port of 127.0.0.1 that nobody listens on now.
porta_libera() {
    local porta
    for _ in $(seq 1 50); do
        porta=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null; then
            echo "$porta"
            return 0
        fi
    done
    return 1
}
