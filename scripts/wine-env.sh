# Sourced: the environment every Wine call of the project uses.
_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# HARLOWEN_WINE_DPI=N runs the programs on a screen of N dots per inch (96 is
# 100 %, 144 is 150 %), in a prefix of its own for each N (wine-settings.sh).
if [ -n "${HARLOWEN_WINE_DPI:-}" ]; then
    export WINEPREFIX=${WINEPREFIX:-$_repo/build/wineprefix-dpi$HARLOWEN_WINE_DPI}
else
    export WINEPREFIX=${WINEPREFIX:-$_repo/build/wineprefix}
fi
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
# The Unix locale Wine runs under; HARLOWEN_WINE_LANG=C.UTF-8 runs the programs
# as on a system without any Chinese locale.
export LANG=${HARLOWEN_WINE_LANG:-zh_CN.UTF-8}
export LC_ALL=$LANG
export DISPLAY=${DISPLAY:-:77}
if [ -x /usr/lib/wine/wine64 ]; then WINE=/usr/lib/wine/wine64; else WINE=$(command -v wine64 || command -v wine); fi
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
export WINE WINESERVER
