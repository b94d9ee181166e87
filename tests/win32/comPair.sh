#!/usr/bin/env bash
# comPair.sh SHIM PROGRAM [ARGS...]: runs a Windows test program under the
# project's Wine prefix with two COM ports joined by a socat pty pair, named
# to the program in SERIAL_TEST_PORT and SERIAL_TEST_PEER. SHIM is the built
# ptyModemShim.so, preloaded so that WaitCommEvent works on a pty.
# The peer's end is also given as a device path (SERIAL_TEST_PEER_DEVICE) for
# a native program such as readersim serial, the tool's end as well
# (SERIAL_TEST_PORT_DEVICE) for a second name of it, and the pair's folder, removed
# afterwards, as SERIAL_TEST_DIR for that program's files. HARLOWEN_SHOT_DIR,
# when set, is a folder for the program's screenshots (.bmp, turned into .png).
# HARLOWEN_WINE_DPI, when set, runs it on a screen of that scale.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/wine-env.sh"
shim=$1
shift
# A screen of another scale (HARLOWEN_WINE_DPI) has a prefix of its own, made
# and started here on its first use; scripts/wine-prefix down stops it.
if [ -n "${HARLOWEN_WINE_DPI:-}" ]; then
    "$here/../../scripts/wine-prefix" up >/dev/null || exit 1
fi

dir=$(mktemp -d /tmp/compair-XXXXXX)
socat "pty,raw,echo=0,link=$dir/a" "pty,raw,echo=0,link=$dir/b" </dev/null >/dev/null 2>&1 &
socat_pid=$!
links=()
cleanup() {
    for l in "${links[@]}"; do rm -f "$l"; done
    kill "$socat_pid" 2>/dev/null
    wait "$socat_pid" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT

for _ in $(seq 500); do
    [ -e "$dir/a" ] && [ -e "$dir/b" ] && break
    sleep 0.01
done
if ! [ -e "$dir/a" ] || ! [ -e "$dir/b" ]; then
    echo "comPair: socat made no pty pair" >&2
    exit 1
fi

# Two free COM numbers from 20 up (Wine maps the low ones to /dev/ttyS*),
# claimed by creating the link, which fails while another run holds it; a
# link left by an earlier run whose pty is gone is stale.
devices=$WINEPREFIX/dosdevices
claim() {
    local target=$1 n link
    for n in $(seq 20 32); do
        link=$devices/com$n
        if [ -L "$link" ] && ! [ -e "$link" ]; then rm -f "$link"; fi
        if ln -s "$target" "$link" 2>/dev/null; then
            echo "COM$n"
            return 0
        fi
    done
    return 1
}
port=$(claim "$dir/a") && links+=("$devices/${port,,}")
peer=$(claim "$dir/b") && links+=("$devices/${peer,,}")
if [ -z "${port:-}" ] || [ -z "${peer:-}" ]; then
    echo "comPair: no free COM number in $devices" >&2
    exit 1
fi

shots=${HARLOWEN_SHOT_DIR:-}
if [ -n "$shots" ]; then
    mkdir -p "$shots"
    export HARLOWEN_SHOT_DIR="Z:${shots//\//\\}"
fi

status=0
SERIAL_TEST_PORT=$port SERIAL_TEST_PEER=$peer SERIAL_TEST_PORT_DEVICE=$dir/a \
    SERIAL_TEST_PEER_DEVICE=$dir/b SERIAL_TEST_DIR=$dir LD_PRELOAD=$shim timeout 120 "$WINE" "$@" || status=$?

if [ -n "$shots" ]; then
    for bmp in "$shots"/*.bmp; do
        [ -e "$bmp" ] || continue
        convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
    done
fi
exit $status
