#!/usr/bin/env bash
# bench/wineRecv.sh [--cli | --gui] [--trend-log] [--diag] [RATE...]   (default rates 1000 5000 20000)
# Receive cost of the Windows build under Wine, set against the floor: per
# rate, bare-recv (the barest Win32 program that takes UDP datagrams: a
# blocking recvfrom loop) and then the listening tools, harlowen-cli.exe
# listen --json and harlowen-listen.exe (started by harlowen-run-driver), each
# take a native `readersim connect` reporting 1000 tags at that rate, inside a
# private network namespace in which only loopback exists; --cli or --gui
# measures the one tool only. bare-recv gets the same reports sent unasked
# (it answers no login). Per program and rate it prints the reports lost over
# the run (sent minus what bare-recv counted or the activeCount sum of
# harlowen-cli's last table), the namespace's UDP receive-buffer drops, and
# over a window of the steady load, the same length for every program, the
# datagrams taken and the CPU time (utime + stime from /proc, which other
# load on the machine inflates far less than wall-clock shares) of the
# program, the wine server and Wine's other processes of the prefix per 1000
# datagrams taken; the program and the server together as a share of one
# core; and against bare-recv at the same rate, that cost per 1000 datagrams
# and the datagrams taken as ratios. Rate 0 shows the idle cost.
# --trend-log: the GUI also has the first row's trend window open and its
# event log on (to a file in build/).
# --diag: the GUI also has its diagnostics window open (tag reports not listed).
# Bounded: about WINE_RECV_SECONDS (default 20) of load per program and rate
# once the reports flow, every process under a time-out. WINE_RECV_ROUNDS (default 1) repeats each rate's
# programs in turn and then prints the medians. WINE_RECV_NO_BUILD=1 skips the
# build; WINE_RECV_CLI_EXE and WINE_RECV_GUI_EXE name another build's
# harlowen-cli.exe and harlowen-listen.exe, for comparisons.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
here=$repo/scripts

args=("$@")
tools=(harlowen-cli harlowen-listen)
extras=0
diag=0
while [ $# -gt 0 ]; do
    case $1 in
    --cli) tools=(harlowen-cli) ;;
    --gui) tools=(harlowen-listen) ;;
    --trend-log) extras=1 ;;
    --diag) diag=1 ;;
    *) break ;;
    esac
    shift
done
programs=(bare-recv "${tools[@]}")
has_gui=0
[[ " ${tools[*]} " == *" harlowen-listen "* ]] && has_gui=1

if [ "${HARLOWEN_IN_NETNS:-}" != 1 ] && [ "${WINE_RECV_NO_BUILD:-}" != 1 ]; then
    "$here/setup" >/dev/null || exit 1
    log=$repo/build/wine-recv-build.log
    mkdir -p "$repo/build"
    targets=(bare-recv)
    for t in "${tools[@]}"; do
        targets+=("$t")
        [ "$t" = harlowen-listen ] && targets+=(harlowen-run-driver)
    done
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
rounds=${WINE_RECV_ROUNDS:-1}
[ "$rounds" -ge 1 ] && [ "$rounds" -le 9 ] || { echo "wineRecv: WINE_RECV_ROUNDS is 1 to 9"; exit 2; }
sim=$repo/build/native-release/tools/readersim/readersim
bare=$repo/build/win64/bench/bare-recv.exe
cli=${WINE_RECV_CLI_EXE:-$repo/build/win64/tools/cli/harlowen-cli.exe}
gui=${WINE_RECV_GUI_EXE:-$repo/build/win64/src/testtool/harlowen-listen.exe}
driver=$repo/build/win64/tools/run/harlowen-run-driver.exe
out=$repo/build/wine-recv
mkdir -p "$out"
results=$out.results
: >"$results"
# The GUI tool starts from its defaults (port 8800), whatever an earlier run
# of it remembered: its settings live in the run's folder, emptied per run.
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
        elif [[ $cmd == *"$1"* ]]; then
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

port_bound() { grep -q "$(printf ':%04X ' "$1")" /proc/net/udp; }

wait_bound() {
    for _ in $(seq 600); do
        port_bound "$1" && return 0
        kill -0 "$listener_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Starts program $1 listening on port $2 and returns once it listens there.
start_listener() {
    local program=$1 port=$2
    if [ "$program" = harlowen-listen ]; then
        # The tool listens on its default port, 8800.
        timeout -k 5 $((seconds + 60)) "$WINE" "$gui" </dev/null >/dev/null 2>"$out/listener.err" 9>&- &
        listener_pid=$!
        timeout 60 "$WINE" "$driver" wait-window 9>&- || return 1
        return 0
    fi
    # Commands go in through a pipe so that "quit" (any line for bare-recv)
    # ends it.
    mkfifo "$out/commands"
    exec 8<>"$out/commands"
    if [ "$program" = bare-recv ]; then
        timeout -k 5 $((seconds + 40)) "$WINE" "$bare" "$port" $((seconds + 30)) \
            <"$out/commands" >"$out/bare.out" 2>"$out/listener.err" 8>&- 9>&- &
        listener_pid=$!
        wait_bound "$port"
        return
    fi
    # harlowen-cli keeps its last table only (a table a second of 1000 rows);
    # awk reads its input in blocks, so the tables are read once it has ended.
    timeout -k 5 $((seconds + 40)) "$WINE" "$cli" listen --port "$port" --json \
        --duration $((seconds + 30)) <"$out/commands" 2>"$out/listener.err" 8>&- 9>&- |
        awk -v last="$out/last-tick.json" -v events="$out/events.jsonl" '
            index($0, "\"event\":\"tick\"") { print > last; close(last); next }
            { print > events; fflush(events) }' &
    listener_pid=$!
    wait_bound "$port"
}

# Ends the listener $1 and waits for it (in this shell: a subshell cannot);
# sets accepted to the reports it accepted, "-" when it cannot tell (the GUI),
# or "?" when the reader logged in again or no count came.
stop_listener() {
    local program=$1
    accepted="?"
    if [ "$program" = harlowen-listen ]; then
        timeout 30 "$WINE" "$driver" quit 9>&- >/dev/null 2>&1 || true
        wait "$listener_pid" 2>/dev/null || true
        listener_pid=""
        accepted=-
        return
    fi
    echo quit >&8
    exec 8>&-
    wait "$listener_pid" 2>/dev/null || true
    listener_pid=""
    if [ "$program" = bare-recv ]; then
        local n
        n=$(sed -nE 's/^received ([0-9]+)/\1/p' "$out/bare.out" 2>/dev/null || true)
        accepted=${n:-?}
        return
    fi
    # A second login restarts the table; its counts are then no measure.
    if [ "$(grep -c '"event":"log' "$out/events.jsonl" 2>/dev/null)" != 1 ] ||
        [ ! -s "$out/last-tick.json" ]; then
        return
    fi
    accepted=$( (grep -oE '"activeCount":[0-9]+' "$out/last-tick.json" 2>/dev/null || true) |
        cut -d: -f2 | awk '{ s += $1 } END { print s + 0 }')
}

# Measures program $1 at rate $2 on port $3; appends "rate program sent lost
# drops taken prog srv other core" to the results (ms per 1000 taken, or
# over the window at rate 0; core: program and server in % of one core).
measure() {
    local program=$1 rate=$2 port=$3
    rm -rf "${out:?}"/*
    start_listener "$program" "$port" || {
        echo "wineRecv: $program did not start (see $out)"
        exit 1
    }
    sleep 1
    prefix_processes "$program" >"$out/processes"

    local unasked=() e0 e1 p0 s0 o0 p1 s1 o1 n0 n1 t0 t1 sent
    [ "$program" = bare-recv ] && unasked=(--unasked)
    e0=$(udp_counter RcvbufErrors)
    # The load runs until it is stopped after the window (bounded all the same).
    timeout -k 5 $((seconds + 90)) "$sim" connect --platform "127.0.0.1:$port" --tags 1000 \
        --rate "$rate" --catch-up-ms 20 --duration $((seconds + 60)) "${unasked[@]}" \
        >"$out/readersim.log" 2>&1 8>&- 9>&- &
    reader_pid=$!
    # The window opens the same time after the reports flow, for every
    # program: at once for bare-recv, after the login for harlowen-cli, and
    # for harlowen-listen once the run driver's start has seen the login and
    # the first tags (none at rate 0).
    if [ "$program" = harlowen-listen ]; then
        if ! timeout 60 "$WINE" "$driver" start 9>&- >/dev/null 2>"$out/driver.err" &&
            ! grep -q '^login ok' "$out/readersim.log"; then
            echo "wineRecv: the reader did not log in to $program at $rate/s (see $out)"
            exit 1
        fi
    else
        local flowing='^login ok'
        [ "$program" = bare-recv ] && flowing='^ready'
        for _ in $(seq 300); do
            { [ "$rate" -eq 0 ] && [ "$program" = bare-recv ]; } && break
            grep -q "$flowing" "$out/readersim.log" && break
            sleep 0.1
        done
    fi
    if [ "$program" = harlowen-listen ] && [ $extras = 1 ] &&
        ! { timeout 30 "$WINE" "$driver" trend 0 9>&- &&
            timeout 30 "$WINE" "$driver" log "Z:${out//\//\\}\\gui-events.log" 9>&-; } \
            >/dev/null 2>>"$out/driver.err"; then
        echo "wineRecv: no trend window or event log (see $out/driver.err)"
        exit 1
    fi
    if [ "$program" = harlowen-listen ] && [ $diag = 1 ] &&
        ! timeout 30 "$WINE" "$driver" diag 9>&- >/dev/null 2>>"$out/driver.err"; then
        echo "wineRecv: no diagnostics window (see $out/driver.err)"
        exit 1
    fi
    # CPU is measured over the steady part of the load: from 2 s after the
    # reports flow, for WINE_RECV_SECONDS - 4 s.
    sleep 2
    read -r p0 s0 o0 < <(cpu_ticks "$out/processes")
    n0=$(udp_counter InDatagrams)
    t0=$(date +%s.%N)
    sleep $((seconds - 4))
    read -r p1 s1 o1 < <(cpu_ticks "$out/processes")
    n1=$(udp_counter InDatagrams)
    t1=$(date +%s.%N)
    sleep 1
    kill -INT "$reader_pid" 2>/dev/null || true
    wait "$reader_pid" || true
    reader_pid=""
    # Let the listener drain its queue and draw one more table.
    sleep 1.5
    e1=$(udp_counter RcvbufErrors)
    stop_listener "$program"

    sent=$(sed -nE 's/^reports sent ([0-9]+)/\1/p' "$out/readersim.log" | tail -n 1)
    if [ -z "$sent" ] || { [ "$program" != bare-recv ] && ! grep -q '^login ok' "$out/readersim.log"; }; then
        echo "wineRecv: the reader did not log in to $program at $rate/s (see $out)"
        status=1
        return
    fi
    awk -v r="$rate" -v prog="$program" -v n="$sent" -v a="$accepted" -v hz="$hz" -v t0="$t0" \
        -v t1="$t1" -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v o=$((o1 - o0)) -v d=$((e1 - e0)) \
        -v taken=$((n1 - n0)) 'BEGIN {
        k = r > 0 && taken > 0 ? taken / 1000 : 1
        w = t1 - t0
        lost = n == 0 ? "-" : a == "-" || a == "?" ? a : n - a
        printf "%s %s %d %s %d %d %.2f %.2f %.2f %.2f\n", r, prog, n, lost, d, taken,
            p * 1000 / hz / k, s * 1000 / hz / k, o * 1000 / hz / k, 100 * (p + s) / hz / w }' \
        >>"$results"
}

# Prints the results of program $2 at rate $1: the round of median cost, and
# the medians over the rounds of its cost and take against bare-recv's in the
# same round (the load on the machine drifts less within a round).
report() {
    awk -v r="$1" -v prog="$2" '
        $1 == r && $2 == "bare-recv" { bc[++nb] = $7 + $8; bt[nb] = $6 }
        $1 == r && $2 == prog { row[++n] = $0; c[n] = $7 + $8; t[n] = $6 }
        function median(v, m,   i, j, x, y) {
            for (i = 1; i <= m; i++) y[i] = v[i]
            for (i = 2; i <= m; i++) for (j = i; j > 1 && y[j - 1] > y[j]; j--) { x = y[j]; y[j] = y[j - 1]; y[j - 1] = x }
            return m % 2 ? y[(m + 1) / 2] : (y[m / 2] + y[m / 2 + 1]) / 2 }
        END {
            if (n == 0) exit
            # The round whose cost is the median (the lower of the middle two).
            mc = median(c, n); pick = 1
            for (i = 1; i <= n; i++) if (c[i] <= mc && (c[pick] > mc || c[i] > c[pick])) pick = i
            split(row[pick], f, " ")
            ratio = "-"; take = "-"
            if (r > 0) {
                k = 0
                for (i = 1; i <= n && i <= nb; i++) if (bc[i] > 0 && bt[i] > 0) {
                    cr[++k] = c[i] / bc[i]; tr[k] = t[i] / bt[i] }
                if (k > 0) { ratio = sprintf("%.2f", median(cr, k)); take = sprintf("%.3f", median(tr, k)) }
            }
            printf "%-6s %-15s %7d %7s %7d %8d %8.1f %8.1f %8.1f %7.1f %6s %6s\n", f[1], f[2], f[3],
                f[4], f[5], f[6], f[7], f[8], f[9], f[10], ratio, take }' "$results"
}

echo "== under Wine, readersim connect, 1000 tags, ${seconds} s per program and rate," \
    "$rounds round(s)"
printf '%-6s %-15s %7s %7s %7s %8s %8s %8s %8s %7s %6s %6s\n' "rate/s" "program" "sent" "lost" \
    "drops" "taken" "prog ms" "srv ms" "other ms" "core %" "cost" "take"
printf '%-6s %-15s %7s %7s %7s %8s %8s %8s %8s %7s %6s %6s\n' "" "" "" "" "" "(window)" "/1000" \
    "/1000" "/1000" "prg+srv" "xbare" "xbare"
status=0
port=18800
for rate in "${rates[@]}"; do
    for round in $(seq "$rounds"); do
        # Every other round in the reverse order, so that a load on the machine
        # that grows or shrinks over the rounds favours no program.
        order=("${programs[@]}")
        if [ $((round % 2)) = 0 ]; then
            order=()
            for ((i = ${#programs[@]} - 1; i >= 0; i--)); do order+=("${programs[i]}"); done
        fi
        for program in "${order[@]}"; do
            # The run driver starts the GUI tool only once tags show.
            [ "$program" = harlowen-listen ] && [ "$rate" -eq 0 ] && continue
            port=$((port + 1))
            if [ "$program" = harlowen-listen ]; then
                measure "$program" "$rate" 8800
            else
                measure "$program" "$rate" "$port"
            fi
        done
    done
    for program in "${programs[@]}"; do report "$rate" "$program"; done
done
echo "(lost: sent minus counted by bare-recv or accepted by harlowen-cli, ? if the reader logged"
echo " in again; drops: the namespace's UDP receive-buffer drops; taken: datagrams delivered in"
echo " the window, $((seconds - 4)) s from 2 s after the reports flow, over which CPU is read, as"
echo " ms per 1000 taken (clock ticks of $((1000 / hz)) ms; at rate 0, ms over the window) and"
echo " program and server together as a share of one core; cost: program and server ms per 1000"
echo " taken against bare-recv's at the same rate; take: datagrams taken against bare-recv's."
[ "$rounds" -gt 1 ] && echo " Each row is the round of median cost of $rounds; the ratios are the medians of each round's.)"
[ "$rounds" -gt 1 ] || echo ")"
exit $status
