#!/usr/bin/env bash
# tests/package/check.sh: checks the packages scripts/package made.
#   the zip holds exactly the six programs, README-Windows.txt and the field
#   guide (field-guide.txt, CRLF lines), no DLL;
#   the .deb, extracted with dpkg-deb -x into a temporary root: every console
#   program answers --version with the package's version, the launchers
#   answer --help and --version; harlowen-listen started from there (a fresh
#   per-user prefix under a temporary home) shows its window with readersim
#   beside it, inside a private network namespace, and sorvanta-cfg --port
#   maps a pty to a COM port of that prefix and shows its window;
#   a manual page for each command, harlowen-cli's with its commands on
#   standard input, light modes, exit status and environment; the field guide
#   under /usr/share/doc/harlowen-tools; the dissectors load as Wireshark plugins;
#   lintian finds neither error nor warning in the .deb; the launchers, with stand-ins for
#   Wine, locale and localedef, run the programs under C.UTF-8 without a
#   locale of their own and map the --port path as given. The launcher run
#   against readersim hides every locale but C.UTF-8 and exports under a
#   Chinese file name.
# With --source, only the stand-in checks, on cmake/packaging/launch.in of the
# source tree (no packages needed).
# Ends with "N passed, N failed".
set -uo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=$(sed -nE 's/^project\(harlowen VERSION ([0-9.]+).*/\1/p' "$repo/CMakeLists.txt")
zip=$repo/build/packages/harlowen-tools-$version-win64.zip
deb=$repo/build/packages/harlowen-tools_${version}_amd64.deb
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

# ---- inside the namespace: the launcher against readersim ------------------
if [ "${1:-}" = --launcher ]; then
    . "$repo/scripts/netns.sh"
    netns_enter "$0" "$@"
    # As on a system without any Chinese locale: only C.UTF-8 is left.
    if [ "${HARLOWEN_IN_MOUNTNS:-}" != 1 ]; then
        if [ "$(id -u)" -eq 0 ]; then ns=(unshare --mount); else ns=(unshare --user --map-root-user --mount); fi
        exec "${ns[@]}" -- env HARLOWEN_IN_MOUNTNS=1 "$0" "$@"
    fi
    bare=$(mktemp -d /tmp/harlowen-locale-XXXXXX)
    cp -a /usr/lib/locale/C.utf8 "$bare/" 2>/dev/null
    mount --bind "$bare" /usr/lib/locale
    if locale -a 2>/dev/null | grep -qi '^zh'; then echo "a Chinese locale is still there"; exit 1; fi
    root=$2
    home=$(mktemp -d /tmp/harlowen-home-XXXXXX)
    export HOME=$home XDG_DATA_HOME=$home/.local/share
    unset WINEPREFIX
    "$root/usr/bin/readersim" connect --platform 127.0.0.1:8800 --tags 8 --rate 10 \
        --duration 120 >"$home/readersim.log" 2>&1 &
    sim=$!
    "$root/usr/bin/harlowen-listen" >"$home/launcher.log" 2>&1 &
    gui=$!
    shown=1
    for _ in $(seq 120); do
        if xdotool search --name '^HarlowenV1.8$' >/dev/null 2>&1; then shown=0; break; fi
        kill -0 "$gui" 2>/dev/null || break
        sleep 0.5
    done
    [ "$shown" = 0 ] || { echo "no window; launcher said:"; cat "$home/launcher.log"; }
    prefix=$XDG_DATA_HOME/harlowen-tools/wine
    [ -f "$prefix/.harlowen-settings" ] || { echo "no prefix made"; shown=1; }
    # An export under the Chinese name the program offers.
    driver=$repo/build/win64/tools/run/harlowen-run-driver.exe
    mkdir -p "$home/export"
    if [ "$shown" = 0 ]; then
        WINEPREFIX=$prefix LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 60 "$WINE" "$driver" export \
            "Z:${home//\//\\}\\export" >"$home/driver.log" 2>&1
        # The dialog closes before the program writes the file.
        csv=
        for _ in $(seq 100); do
            csv=$(compgen -G "$home/export/标签列表-*.csv") && break
            sleep 0.1
        done
        if [ -z "$csv" ] || ! head -n 1 "$csv" | grep -q '卡号'; then
            echo "no export under its Chinese name:"
            ls "$home/export"
            cat "$home/driver.log"
            shown=1
        fi
    fi
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    kill "$sim" "$gui" 2>/dev/null
    wait 2>/dev/null

    # sorvanta-cfg --port: the device becomes a COM port of the same prefix.
    socat "pty,raw,echo=0,link=$home/tool" "pty,raw,echo=0,link=$home/reader" </dev/null \
        >/dev/null 2>&1 &
    pair=$!
    for _ in $(seq 100); do [ -e "$home/tool" ] && break; sleep 0.05; done
    "$root/usr/bin/sorvanta-cfg" --port "$home/tool" >"$home/cfg.log" 2>&1 &
    gui=$!
    mapped=1
    for _ in $(seq 120); do
        if xdotool search --name '^Pelliscope V3.0$' >/dev/null 2>&1; then mapped=0; break; fi
        kill -0 "$gui" 2>/dev/null || break
        sleep 0.5
    done
    com=$(sed -nE 's/.* is (COM[0-9]+)$/\1/p' "$home/cfg.log")
    link=$prefix/dosdevices/${com,,}
    if [ -z "$com" ] || [ "$(readlink -f "$link")" != "$(readlink -f "$home/tool")" ]; then
        echo "sorvanta-cfg --port mapped nothing:"
        cat "$home/cfg.log"
        mapped=1
    fi
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    kill "$gui" "$pair" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$home"
    [ "$shown" = 0 ] && [ "$mapped" = 0 ]
    exit
fi

# ---- the launcher with stand-ins for Wine, locale and localedef ------------
# Run in a mount namespace, where the stand-in is bound over Wine's loader;
# the stand-in program prints the locale it was given.
if [ "${1:-}" = --stubbed ]; then
    if [ "${HARLOWEN_IN_MOUNTNS:-}" != 1 ]; then
        if [ "$(id -u)" -eq 0 ]; then ns=(unshare --mount); else ns=(unshare --user --map-root-user --mount); fi
        exec "${ns[@]}" -- env HARLOWEN_IN_MOUNTNS=1 "$0" "$@"
    fi
    what=$2 bin=$3
    home=$(mktemp -d /tmp/harlowen-home-XXXXXX)
    stubs=$home/stubs
    mkdir -p "$stubs"
    cat >"$stubs/wine64" <<'STUB'
#!/bin/sh
case "${1:-}" in
wineboot) mkdir -p "$WINEPREFIX/dosdevices" "$WINEPREFIX/drive_c" && : >"$WINEPREFIX/system.reg" ;;
regedit) ;;
*)
    echo "lang $LANG $LC_ALL locpath ${LOCPATH:-}"
    ;;
esac
STUB
    printf '#!/bin/sh\necho "$*" >>"$HOME/localedef.calls"\n' >"$stubs/localedef"
    printf '#!/bin/sh\nexit 0\n' >"$stubs/wineserver"
    printf '#!/bin/sh\necho C\necho POSIX\n' >"$stubs/locale" # no Chinese locale of the system's
    chmod +x "$stubs"/*
    [ -x /usr/lib/wine/wine64 ] && mount --bind "$stubs/wine64" /usr/lib/wine/wine64
    export PATH=$stubs:$PATH DISPLAY=:99 WINEDEBUG=-all
    unset WINEPREFIX WINE WINESERVER LOCPATH
    fresh() { # a new user
        export HOME=$home/user$((++users)) XDG_DATA_HOME=$home/user$users/share
        data=$XDG_DATA_HOME/harlowen-tools
        mkdir -p "$HOME"
    }
    users=0
    rc=0
    bad() { echo "$*"; rc=1; }
    # The launchers' own words, shown when a case fails.
    exec 3>&2 2>"$home/stderr"
    trap '[ $rc = 0 ] || sed "s/^/  /" "$home/stderr" >&3; rm -rf "$home"' EXIT
    launch() { # program, arguments...
        local p=$1
        shift
        timeout 30 "$bin/$p" "$@"
    }
    case "$what" in
    locale)
        # No Chinese locale anywhere (the stand-in locale says so), a user's
        # LOCPATH set: two launchers at once run their programs under C.UTF-8
        # and make no locale of their own.
        fresh
        LOCPATH=$home/nowhere launch harlowen-listen &
        first=$!
        LOCPATH=$home/nowhere launch harlowen-dial
        wait "$first"
        runs=$(cat "$data/harlowen-listen.log" "$data/harlowen-dial.log" 2>/dev/null)
        [ "$(grep -c '^lang C.UTF-8 C.UTF-8 locpath $' <<<"$runs")" = 2 ] ||
            bad "programs ran under: $(tr '\n' ' ' <<<"$runs")"
        [ ! -e "$HOME/localedef.calls" ] || bad "a launcher ran localedef"
        [ ! -e "$data/locale" ] || bad "a launcher made a locale folder"
        ;;
    port)
        # A stable by-id name keeps its COM port when the devices behind move.
        fresh
        dev=$home/dev
        mkdir -p "$dev/by-id"
        ln -s /dev/null "$dev/by-id/adapter-a"
        com_of() { sed -nE 's/.* is (COM[0-9]+)$/\1/p' <<<"$1"; }
        a=$(com_of "$(launch sorvanta-cfg --port "$dev/by-id/adapter-a" 2>&1)")
        [ "$(readlink "$data/wine/dosdevices/${a,,}" 2>/dev/null)" = "$dev/by-id/adapter-a" ] ||
            bad "adapter-a's ${a:-no port} links to $(readlink "$data/wine/dosdevices/${a,,}" 2>/dev/null)"
        ln -sfn /dev/zero "$dev/by-id/adapter-a" # re-enumerated
        ln -s /dev/null "$dev/by-id/adapter-b"
        b=$(com_of "$(launch sorvanta-cfg --port "$dev/by-id/adapter-b" 2>&1)")
        [ -n "$b" ] && [ "$b" != "$a" ] || bad "adapter-b got ${b:-no port}, adapter-a has $a"
        again=$(cd "$dev" && com_of "$(launch sorvanta-cfg --port by-id/adapter-a 2>&1)")
        [ "$again" = "$a" ] || bad "adapter-a again (relative path) got ${again:-no port}, had $a"
        # Unplugged, it keeps its port while others are free.
        rm "$dev/by-id/adapter-a"
        ln -s /dev/zero "$dev/by-id/adapter-c"
        c=$(com_of "$(launch sorvanta-cfg --port "$dev/by-id/adapter-c" 2>&1)")
        [ -n "$c" ] && [ "$c" != "$a" ] && [ "$c" != "$b" ] || bad "adapter-c got ${c:-no port}, a $a, b $b"
        ln -s /dev/zero "$dev/by-id/adapter-a"
        again=$(com_of "$(launch sorvanta-cfg --port "$dev/by-id/adapter-a" 2>&1)")
        [ "$again" = "$a" ] || bad "adapter-a replugged got ${again:-no port}, had $a"
        ;;
    esac
    exit $rc
fi
# launcher_checks BIN: the stand-in checks of the launchers in BIN.
launcher_checks() {
    check "launcher: programs run under C.UTF-8, no locale of its own" "$0" --stubbed locale "$1"
    check "launcher: --port maps the path given, which keeps its COM port" "$0" --stubbed port "$1"
}
if [ "${1:-}" = --source ]; then
    src=$(mktemp -d /tmp/harlowen-launch-XXXXXX)
    trap 'rm -rf "$src"' EXIT
    mkdir -p "$src/lib" "$src/bin"
    sed "s/@PROJECT_VERSION@/$version/g" "$repo/cmake/packaging/launch.in" >"$src/lib/launch"
    chmod +x "$src/lib/launch"
    cp "$repo/scripts/wine-settings.sh" "$src/lib/"
    for p in harlowen-listen harlowen-dial sorvanta-cfg; do ln -s ../lib/launch "$src/bin/$p"; done
    launcher_checks "$src/bin"
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
fi

# ---- the zip -------------------------------------------------------------
zip_list() {
    local want got
    want=$(printf "harlowen-tools-$version-win64/%s\n" README-Windows.txt field-guide.txt \
        harlowen-cli.exe harlowen-dial.exe harlowen-listen.exe readersim.exe sorvanta-cfg.exe \
        sorvanta-cli.exe wireshark/harlowen.lua wireshark/sorvanta.lua | sort)
    got=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
    [ "$got" = "$want" ] || { diff <(echo "$want") <(echo "$got"); return 1; }
    # For Notepad: every line ends CRLF; the notes for the examples' test are gone.
    local guide lines crlf
    guide=$(mktemp)
    unzip -p "$zip" "harlowen-tools-$version-win64/field-guide.txt" >"$guide"
    lines=$(wc -l <"$guide")
    crlf=$(grep -c $'\r$' "$guide")
    grep -q 'When a reader does not log in' "$guide" && ! grep -q '<!-- example' "$guide" &&
        [ "$lines" -gt 100 ] && [ "$crlf" = "$lines" ] ||
        { echo "field-guide.txt: $crlf of $lines lines end CRLF"; rm -f "$guide"; return 1; }
    rm -f "$guide"
}
zip_static() { # no program imports a DLL outside Windows' own; each has its version
    local dir rc=0 exe
    dir=$(mktemp -d)
    unzip -q "$zip" -d "$dir"
    for exe in "$dir"/*/*.exe; do
        local headers
        headers=$(x86_64-w64-mingw32-objdump -p "$exe")
        if grep 'DLL Name' <<<"$headers" |
            grep -viE 'kernel32|user32|gdi32|comctl32|comdlg32|shell32|ws2_32|bcrypt|advapi32|msvcrt'; then
            echo "$(basename "$exe") needs a DLL of its own"
            rc=1
        fi
        # The version resource: this version and the program's own file name.
        strings -el "$exe" >"$dir/texts"
        if ! grep -qx "$version" "$dir/texts" || ! grep -qx "$(basename "$exe")" "$dir/texts"; then
            echo "$(basename "$exe") lacks its version resource"
            rc=1
        fi
    done
    rm -rf "$dir"
    return $rc
}
check "zip holds the six programs, the readme and the dissectors" zip_list
check "zip's programs need only system DLLs and carry their version" zip_static

# ---- the .deb ------------------------------------------------------------
root=$(mktemp -d /tmp/harlowen-deb-XXXXXX)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
versions() {
    local p rc=0
    for p in readersim harlowen-cli sorvanta-cli harlowen-listen harlowen-dial sorvanta-cfg; do
        [ "$("$root/usr/bin/$p" --version)" = "$p $version" ] || { echo "$p --version"; rc=1; }
    done
    return $rc
}
helps() {
    local cfg dial rc
    cfg=$("$root/usr/bin/sorvanta-cfg" --help) && dial=$("$root/usr/bin/harlowen-dial" --help) || return 1
    grep -q -- '--port DEVICE' <<<"$cfg" && grep -q '^Usage: harlowen-dial' <<<"$dial" || return 1
    # The broker feed is in the native build.
    "$root/usr/bin/harlowen-cli" listen --help | grep -q -- '--mqtt-password-file' || return 1
    # A file is no serial device: refused with a usage error before Wine starts.
    "$root/usr/bin/sorvanta-cfg" --port /etc/hostname 2>/dev/null
    rc=$?
    [ $rc = 2 ]
}
layout() {
    local f
    for f in usr/lib/harlowen-tools/harlowen-listen.exe usr/lib/harlowen-tools/harlowen-dial.exe \
        usr/lib/harlowen-tools/sorvanta-cfg.exe usr/lib/harlowen-tools/wine-settings.sh \
        usr/share/harlowen-tools/wireshark/harlowen.lua usr/share/harlowen-tools/wireshark/sorvanta.lua; do
        [ -f "$root/$f" ] || { echo "missing /$f"; return 1; }
    done
    dpkg-deb -f "$deb" Depends | grep -q wine64 || { echo "no wine64 in Depends"; return 1; }
    # harlowen-cli --mqtt
    dpkg-deb -f "$deb" Depends | grep -q libmosquitto1 || { echo "no libmosquitto1 in Depends"; return 1; }
    # harlowen-cli site report inlines Debian's d3 from where the package puts it.
    dpkg-deb -f "$deb" Depends | grep -q libjs-d3 || { echo "no libjs-d3 in Depends"; return 1; }
    "$root/usr/bin/harlowen-cli" site report --help | grep -q /usr/share/javascript/d3/d3.min.js ||
        { echo "site report does not name the plot library's path"; return 1; }
}
field_guide() { # in the package's doc folder, as dpkg -L lists it
    local guide=/usr/share/doc/harlowen-tools/field-guide.md.gz
    local listed
    listed=$(dpkg-deb -c "$deb")
    grep -q " \.$guide\$" <<<"$listed" || { echo "dpkg -L would not list $guide"; return 1; }
    zcat "$root$guide" | grep -q '^## When a reader does not log in' &&
        ! zcat "$root$guide" | grep -q '<!-- example'
}
manuals() { # a page for every command, naming it and its --help's options
    local p rc=0
    for p in readersim harlowen-cli sorvanta-cli harlowen-listen harlowen-dial sorvanta-cfg; do
        local page=$root/usr/share/man/man1/$p.1.gz
        [ -f "$page" ] || { echo "no manual page for $p"; rc=1; continue; }
        zcat "$page" | grep -q "^$p \\\\- " || { echo "$p's page does not name it"; rc=1; }
        zcat "$page" | grep -q 'version' || { echo "$p's page lacks its options"; rc=1; }
    done
    zcat "$root/usr/share/man/man1/sorvanta-cfg.1.gz" | grep -q 'port DEVICE' || { echo "sorvanta-cfg's page lacks --port"; rc=1; }
    # What man harlowen-cli shows: the commands typed to it, the light modes,
    # exit status, environment and files.
    local cli
    cli=$(MANWIDTH=100 man -l "$root/usr/share/man/man1/harlowen-cli.1.gz" 2>/dev/null)
    for want in 'call SUB TAG MODE' 'green and red light and buzzer' 'until stop' 'EXIT STATUS' \
        'ENVIRONMENT' 'HARLOWEN_PASSWORD' 'FILES' 'SITE REPORT' 'd3.min.js'; do
        grep -q "$want" <<<"$cli" || { echo "man harlowen-cli lacks \"$want\""; rc=1; }
    done
    for p in sorvanta-cli readersim; do
        zcat "$root/usr/share/man/man1/$p.1.gz" | grep -q '^\.SH ENVIRONMENT' || { echo "$p's page lacks ENVIRONMENT"; rc=1; }
    done
    return $rc
}
dissectors() { # the packaged dissectors load from the personal plugin folder
    command -v tshark >/dev/null || { echo "no tshark"; return 1; }
    local home protocols
    home=$(mktemp -d /tmp/harlowen-home-XXXXXX)
    mkdir -p "$home/.local/lib/wireshark/plugins"
    cp "$root"/usr/share/harlowen-tools/wireshark/*.lua "$home/.local/lib/wireshark/plugins/"
    protocols=$(HOME=$home XDG_CONFIG_HOME=$home tshark -G protocols 2>"$home/stderr" | cut -f3)
    rm -rf "$home"
    grep -qx harlowen <<<"$protocols" && grep -qx sorvanta <<<"$protocols"
}
check "deb: --version of every program" versions
check "deb: launchers' --help and usage errors" helps
check "deb: layout and dependencies" layout
check "deb: a manual page for each command" manuals
check "deb: the field guide in /usr/share/doc/harlowen-tools" field_guide
check "deb: the dissectors load as Wireshark plugins" dissectors
. "$repo/scripts/wine-env.sh"
"$repo/scripts/wine-prefix" up >/dev/null 2>&1   # the display
trap 'rm -rf "$root"; "$repo/scripts/wine-prefix" down >/dev/null 2>&1' EXIT
check "deb: launchers show harlowen-listen against readersim and sorvanta-cfg on a mapped port" \
    "$0" --launcher "$root"
if command -v lintian >/dev/null; then
    lint() {
        local out
        out=$(lintian --tag-display-limit 0 "$deb" 2>&1)
        ! echo "$out" | grep -E '^(E|W):'
    }
    check "deb: lintian finds no error and no warning" lint
fi
launcher_checks "$root/usr/bin"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
