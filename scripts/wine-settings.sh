# Sourced: the Wine prefix settings of every Wine run of the tools, in one
# place: the tests' prefixes (scripts/wine-prefix), scripts/run, and the
# launchers of the Debian package (which installs this file beside them).
# Expects WINE, WINESERVER and WINEPREFIX to be set.

# The font that stands in for the fonts the dialog templates name (SimSun,
# Microsoft YaHei and their Chinese names; MS Shell Dlg is SimSun in code page
# 936), and the package that brings it.
HARLOWEN_CJK_FONT="Noto Sans CJK SC"
HARLOWEN_CJK_FONT_PACKAGE=fonts-noto-cjk

# The registry settings as a .reg text (UTF-8 here; regedit gets UTF-16).
# With "unmanaged", windows are left to Wine instead of a window manager: for
# displays without one (Xvfb), where closing a window otherwise stalls 2 s.
harlowen_wine_registry() {
    echo 'Windows Registry Editor Version 5.00'
    echo
    if [ "${1:-}" = unmanaged ]; then
        echo '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]'
        echo '"Managed"="N"'
        echo
    fi
    # The tests' screens of other scales; a user's prefix keeps its own.
    if [ -n "${HARLOWEN_WINE_DPI:-}" ]; then
        echo '[HKEY_CURRENT_USER\Control Panel\Desktop]'
        printf '"LogPixels"=dword:%08x\n' "$HARLOWEN_WINE_DPI"
        echo
    fi
    echo '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]'
    local name
    for name in SimSun NSimSun SimHei "Microsoft YaHei" 宋体 新宋体 黑体 微软雅黑; do
        echo "\"$name\"=\"$HARLOWEN_CJK_FONT\""
    done
}

# harlowen_prefix_prepare [unmanaged]: creates $WINEPREFIX when it does not
# exist and applies the settings when they differ from those it was given
# last. Prints nothing; returns non-zero when Wine cannot make the prefix.
harlowen_prefix_prepare() {
    local mode=${1:-managed} stamp
    stamp="$mode $(harlowen_wine_registry "$mode" | md5sum | cut -d' ' -f1)"
    [ "$(cat "$WINEPREFIX/.harlowen-settings" 2>/dev/null)" = "$stamp" ] && return 0
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
        "$WINESERVER" -w
        [ -f "$WINEPREFIX/system.reg" ] || return 1
    fi
    local reg="$WINEPREFIX/drive_c/harlowen-settings.reg"
    { printf '\xff\xfe'; harlowen_wine_registry "$mode" | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE; } >"$reg"
    "$WINE" regedit /S 'C:\harlowen-settings.reg' </dev/null >/dev/null 2>&1
    rm -f "$reg"
    # Without Marlett the title-bar buttons draw as letters.
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp -f /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # The server holds the settings now and writes them out when it ends (a
    # server kept running with -p would make waiting for that endless).
    echo "$stamp" >"$WINEPREFIX/.harlowen-settings"
}
