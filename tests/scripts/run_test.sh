#!/usr/bin/env bash
# scripts/run's build stages, with stand-ins for scripts/setup and cmake: each
# stage is told as it starts, a failed build shows its last lines, and the
# number of jobs follows CMAKE_BUILD_PARALLEL_LEVEL when it is set.
# Ends with "N passed, N failed".
set -uo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tmp=$(mktemp -d /tmp/harlowen-run-test-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0
check() { # name, command...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok   $name"
    else
        failed=$((failed + 1))
        echo "FAIL $name"
    fi
}

# A tree of its own: the script under test, a setup that installs nothing.
mkdir -p "$tmp/tree/scripts" "$tmp/stubs"
cp "$repo/scripts/run" "$tmp/tree/scripts/run"
printf '#!/bin/sh\necho "setup: all there"\n' >"$tmp/tree/scripts/setup"
# cmake: a configure passes; a build writes its arguments and fails as a
# compiler error would, after many lines.
cat >"$tmp/stubs/cmake" <<'STUB'
#!/bin/sh
case " $* " in
*" --build "*)
    echo "$*" >"$STUB_CALLS"
    i=0
    while [ $i -lt 100 ]; do echo "[$i/200] Building CXX object x$i.o"; i=$((i + 1)); done
    echo "src/broken.cpp:3:1: error: expected ';' before '}' token"
    echo "ninja: build stopped: subcommand failed."
    exit 1
    ;;
esac
echo "-- Configuring done"
STUB
chmod +x "$tmp/tree/scripts/run" "$tmp/tree/scripts/setup" "$tmp/stubs/cmake"
export STUB_CALLS=$tmp/calls

run() { # env assignments...
    env "$@" PATH="$tmp/stubs:$PATH" "$tmp/tree/scripts/run" cli-listen >"$tmp/out" 2>"$tmp/err" </dev/null
}

failed_build_is_shown() {
    local rc
    run -u CMAKE_BUILD_PARALLEL_LEVEL
    rc=$?
    [ $rc -ne 0 ] || { echo "exit $rc"; return 1; }
    grep -q '^run: configuring native-release' "$tmp/out" &&
        grep -q '^run: building readersim harlowen-cli' "$tmp/out" || { cat "$tmp/out"; return 1; }
    grep -q "error: expected ';'" "$tmp/err" && grep -q 'build.log' "$tmp/err" || { cat "$tmp/err"; return 1; }
    grep -q -- "-j $(nproc)" "$tmp/calls" || { cat "$tmp/calls"; return 1; }
}
jobs_follow_the_environment() {
    run CMAKE_BUILD_PARALLEL_LEVEL=3
    grep -q -- '-j 3 ' "$tmp/calls" && grep -q '3 jobs' "$tmp/out" || { cat "$tmp/calls" "$tmp/out"; return 1; }
}
check "run: stages told, a failed build's last lines shown" failed_build_is_shown
check "run: -j follows CMAKE_BUILD_PARALLEL_LEVEL" jobs_follow_the_environment

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
