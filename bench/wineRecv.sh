#!/usr/bin/env bash
# bench/wineRecv.sh [--gui [--trend-log]] [RATE...]   (default rates 1000 5000 20000)
# Receive cost of the Windows build under Wine. The listening role under Wine
# (harlowen-cli.exe listen --json, or with --gui harlowen-listen.exe started by
# harlowen-run-driver) takes a native `readersim connect` reporting 1000 tags
# at each rate, inside a private network namespace in which only loopback
# exists. Per rate it prints the reports lost over the run (sent minus the
# activeCount sum of harlowen-cli's last table, and the namespace's UDP
# receive-buffer drops), and over the steady part of the load the CPU time
# (utime + stime from /proc, which other load on the machine inflates far
# less than wall-clock shares) of the program, the wine server and Wine's
# other processes of the prefix per 1000 datagrams taken, and as shares of
# one core. Rate 0 shows the idle cost. --trend-log: the GUI also has the
# first row's trend window open and its event log on (to a file in build/).
# Bounded: WINE_RECV_SECONDS (default 20) of load per rate, every process
# under a time-out. WINE_RECV_NO_BUILD=1 skips the build; WINE_RECV_EXE names
# another build's harlowen-cli.exe (or harlowen-listen.exe), for comparisons.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
here=$repo/scripts

args=("$@")
gui=0
extras=0
if [ "${1:-}" = --gui ]; then
    gui=1
    shift
    if [ "${1:-}" = --trend-log ]; then
        extras=1
        shift
    fi
fi

if [ "${HARLOWEN_IN_NETNS:-}" != 1 ] && [ "${WINE_RECV_NO_BUILD:-}" != 1 ]; then
    "$here/setup" >/dev/null || exit 1
    log=$repo/build/wine-recv-build.log
    mkdir -p "$repo/build"
    targets=(harlowen-cli)
    [ $gui = 1 ] && targets=(harlowen-listen harlowen-run-driver)
    if ! { cmake --preset native-release && cmake --build --preset native-release -j2 --target readersim &&
        cmake --preset win64 && cmake --build --preset win64 -j2 --target "${targets[@]}"; } \
        >"$log" 2>&1; then
        tail -n 40 "$log"
        exit 1
    fi
fi

. "$here/netns.sh"
netns_enter "$0" "${args[@]}"

. "$here/wine-env.sh"
export WINEPREFIX="$WINEPREFIX-netns"
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
# A server of this prefix left by an earlier run lives in that run's
# namespace, where the sockets it makes would be: end it, and wait until it
# has gone, before starting this namespace's own.
stop_server() {
    "$WINESERVER" -k 2>/dev/null || true
    timeout 30 "$WINESERVER" -w 2>/dev/null || true
}
stop_server
"$here/wine-prefix" up >/dev/null 9>&-

rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(1000 5000 20000)
seconds=${WINE_RECV_SECONDS:-20}
[ "$seconds" -ge 6 ] || { echo "wineRecv: WINE_RECV_SECONDS is 6 or more"; exit 2; }
sim=$repo/build/native-release/tools/readersim/readersim
if [ $gui = 1 ]; then
    exe=${WINE_RECV_EXE:-$repo/build/win64/src/testtool/harlowen-listen.exe}
    driver=$repo/build/win64/tools/run/harlowen-run-driver.exe
    name=harlowen-listen
else
    exe=${WINE_RECV_EXE:-$repo/build/win64/tools/cli/harlowen-cli.exe}
    name=harlowen-cli
fi
out=$repo/build/wine-recv
mkdir -p "$out"
# The GUI tool starts from its defaults (port 8800), whatever an earlier run
# of it remembered: its settings live in the run's folder, emptied per rate.
export HARLOWEN_SETTINGS_DIR="Z:${out//\//\\}\\settings"
hz=$(getconf CLK_TCK)

listener_pid=""
reader_pid=""
cleanup() {
    [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null
    [ -n "$listener_pid" ] && kill "$listener_pid" 2>/dev/null
    wait 2>/dev/null
    stop_server
}
trap cleanup EXIT

# This prefix's processes as "class pid" lines, class program, server or other.
# A process belongs to the prefix when its environment names it.
prefix_processes() {
    local env dir exe cmd
    for env in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
        dir=${env%/environ}
        exe=$(readlink "$dir/exe" 2>/dev/null || true)
        cmd=$(tr '\0' ' ' 2>/dev/null <"$dir/cmdline" || true)
        if [[ $exe == *wineserver* ]]; then
            echo "server ${dir#/proc/}"
        elif [[ $exe != */wine/* && $exe != */wine64* ]]; then
            continue # the display, this script's helpers
        elif [[ $cmd == *"$name"* ]]; then
            echo "program ${dir#/proc/}"
        else
            echo "other ${dir#/proc/}"
        fi
    done
}

# CPU ticks (utime + stime) of the processes listed: "program server other".
cpu_ticks() {
    awk '{ f = "/proc/" $2 "/stat"
           if ((getline line < f) > 0) { sub(/^.*\) /, "", line); split(line, v, " ")
                                        t[$1] += v[12] + v[13] }
           close(f) }
         END { print t["program"] + 0, t["server"] + 0, t["other"] + 0 }' "$1"
}

# A counter of the namespace's UDP statistics by name.
udp_counter() {
    awk -v name="$1" '/^Udp:/ { if (!h) { for (i = 2; i <= NF; i++) if ($i == name) c = i; h = 1 }
        else { print $c; exit } }' /proc/net/snmp
}

sleep_until() { # epoch second
    local left=$(($1 - $(date +%s)))
    if [ $left -gt 0 ]; then sleep $left; fi
}

port_bound() { grep -q "$(printf ':%04X ' "$1")" /proc/net/udp; }

# Starts the listener on port $1 and returns once it listens there.
start_listener() {
    local port=$1
    if [ $gui = 1 ]; then
        # The tool listens on its default port, 8800.
        timeout -k 5 $((seconds + 60)) "$WINE" "$exe" </dev/null >/dev/null 2>"$out/listener.err" 9>&- &
        listener_pid=$!
        timeout 60 "$WINE" "$driver" wait-window 9>&- || return 1
        return 0
    fi
    # Commands go in through a pipe so that "quit" ends it. It keeps its last
    # table only (a table a second of 1000 rows); awk reads its input in
    # blocks, so the tables are read once the listener has ended.
    mkfifo "$out/commands"
    exec 8<>"$out/commands"
    timeout -k 5 $((seconds + 40)) "$WINE" "$exe" listen --port "$port" --json \
        --duration $((seconds + 30)) <"$out/commands" 2>"$out/listener.err" 8>&- 9>&- |
        awk -v last="$out/last-tick.json" -v events="$out/events.jsonl" '
            index($0, "\"event\":\"tick\"") { print > last; close(last); next }
            { print > events; fflush(events) }' &
    listener_pid=$!
    for _ in $(seq 600); do
        port_bound "$port" && return 0
        kill -0 "$listener_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Ends the listener; prints the reports it accepted, "-" when it cannot tell
# (the GUI), or "?" when the reader logged in again or no table came.
stop_listener() {
    if [ $gui = 1 ]; then
        timeout 30 "$WINE" "$driver" quit 9>&- >/dev/null 2>&1 || true
        wait "$listener_pid" 2>/dev/null || true
        listener_pid=""
        echo -
        return
    fi
    echo quit >&8
    exec 8>&-
    wait "$listener_pid" 2>/dev/null || true
    listener_pid=""
    # A second login restarts the table; its counts are then no measure.
    if [ "$(grep -c '"event":"log' "$out/events.jsonl" 2>/dev/null)" != 1 ] ||
        [ ! -s "$out/last-tick.json" ]; then
        echo "?"
        return
    fi
    (grep -oE '"activeCount":[0-9]+' "$out/last-tick.json" 2>/dev/null || true) | cut -d: -f2 |
        awk '{ s += $1 } END { print s + 0 }'
}

echo "== $name under Wine, readersim connect, 1000 tags, ${seconds} s per rate"
printf '%-7s %8s %8s %8s %9s %9s %9s %8s %7s %7s\n' "rate/s" "sent" "lost" "drops" "taken" \
    "prog ms" "server ms" "other ms" "prog %" "srv %"
printf '%-7s %8s %8s %8s %9s %9s %9s %8s %7s %7s\n' "" "" "" "" "(window)" "/1000" "/1000" \
    "/1000" "core" "core"
status=0
port=18800
for rate in "${rates[@]}"; do
    port=$((port + 1))
    if [ $gui = 1 ]; then
        port=8800
        # The run driver starts the tool only once tags show.
        [ "$rate" -gt 0 ] || { echo "(rate 0 is measured with harlowen-cli only)"; continue; }
    fi
    rm -rf "${out:?}"/*
    start_listener "$port" || { echo "wineRecv: the listener did not start (see $out)"; exit 1; }
    sleep 1
    prefix_processes >"$out/processes"

    e0=$(udp_counter RcvbufErrors)
    start=$(date +%s)
    timeout -k 5 $((seconds + 20)) "$sim" connect --platform "127.0.0.1:$port" --tags 1000 \
        --rate "$rate" --catch-up-ms 20 --duration "$seconds" >"$out/readersim.log" 2>&1 8>&- 9>&- &
    reader_pid=$!
    # The driver's start waits for the login and the first tags (none at rate 0).
    if [ $gui = 1 ] && ! timeout 60 "$WINE" "$driver" start 9>&- >/dev/null 2>"$out/driver.err" &&
        ! grep -q '^login ok' "$out/readersim.log"; then
        echo "wineRecv: the reader did not log in at $rate/s (see $out)"
        exit 1
    fi
    if [ $extras = 1 ] && ! { timeout 30 "$WINE" "$driver" trend 0 9>&- &&
        timeout 30 "$WINE" "$driver" log "Z:${out//\//\\}\\gui-events.log" 9>&-; } >/dev/null 2>>"$out/driver.err"; then
        echo "wineRecv: no trend window or event log (see $out/driver.err)"
        exit 1
    fi
    # CPU is measured over the steady part of the load: from 3 s after the
    # start (the login is done) to 1 s before its end.
    sleep_until $((start + 3))
    read -r p0 s0 o0 < <(cpu_ticks "$out/processes")
    n0=$(udp_counter InDatagrams)
    t0=$(date +%s.%N)
    sleep_until $((start + seconds - 1))
    read -r p1 s1 o1 < <(cpu_ticks "$out/processes")
    n1=$(udp_counter InDatagrams)
    t1=$(date +%s.%N)
    wait "$reader_pid" || true
    reader_pid=""
    # Let the listener drain its queue and draw one more table.
    sleep 1.5
    e1=$(udp_counter RcvbufErrors)
    accepted=$(stop_listener)

    sent=$(sed -nE 's/^reports sent ([0-9]+)/\1/p' "$out/readersim.log" | tail -n 1)
    if [ -z "$sent" ] || ! grep -q '^login ok' "$out/readersim.log"; then
        echo "wineRecv: the reader did not log in at $rate/s (see $out)"
        status=1
        continue
    fi
    awk -v r="$rate" -v n="$sent" -v a="$accepted" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
        -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v o=$((o1 - o0)) -v d=$((e1 - e0)) \
        -v taken=$((n1 - n0)) 'BEGIN {
        k = r > 0 && taken > 0 ? taken / 1000 : 1
        w = t1 - t0
        lost = n == 0 ? "-" : a == "-" || a == "?" ? a : n - a
        printf "%-7s %8d %8s %8d %9d %9.1f %9.1f %9.1f %7.1f %7.1f\n", r, n, lost, d, taken,
            p * 1000 / hz / k, s * 1000 / hz / k, o * 1000 / hz / k,
            100 * p / hz / w, 100 * s / hz / w }'
done
echo "(lost: sent minus accepted by harlowen-cli, ? if the reader logged in again; drops: the"
echo " namespace's UDP receive-buffer drops; taken: datagrams delivered in the window, from the"
echo " 3rd s of the load to 1 s before its end, over which CPU is read, as ms per 1000 taken"
echo " (clock ticks of $((1000 / hz)) ms) and as shares of one core; at rate 0, ms over the window)"
exit $status
