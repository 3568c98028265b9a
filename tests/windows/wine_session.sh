# Shell functions for the tests of the Windows programs under Wine, sourced by the scripts
# beside this file. Each test has a Wine prefix of its own (made on first use, kept in the
# build tree) and Wine's own messages off.
#
#   wine_prefix NAME       uses the prefix BUILD_WIN_DIR/wine/NAME from now on
#   win PROGRAM.exe ARG... runs a Windows program (a native path) under Wine
#   winpath PATH           the Windows name (Z:\...) of a native path
#   wine_stop              ends the prefix's Wine session (its wineserver), so the next program
#                          starts a new one, on the X display it is given
# BUILD_WIN_DIR must be set; a failure calls fail, which the sourcing script defines.

WINE=$(command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEDEBUG=-all
# Native paths are UTF-8: under the C locale (a bare machine's) Wine cannot open a program in
# a folder with a non-ASCII name.
export LC_ALL=C.UTF-8
# Wine's first start would offer to install Mono and Gecko: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="

wine_prefix() {
    export WINEPREFIX="$BUILD_WIN_DIR/wine/$1"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        "$WINE" wineboot --init >/dev/null 2>&1 || fail "cannot make the Wine prefix $WINEPREFIX"
        wine_stop
    fi
}

wine_stop() {
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
}

win() {
    "$WINE" "$@"
}

winpath() {
    printf 'Z:%s' "$1" | tr / '\\'
}
