#!/bin/sh
# vook-demo.exe under Wine on X servers of its own: in a 640x480 window (its 4x4 blocks and the
# backdrop, by the native player test's checker) and full screen on a 1920x1080 screen (the
# picture 9x, 1440x1080, centred between black bars, every 9x9 block one colour, the backdrop
# in it), Escape ending it with status 0 each time; bad arguments get status 2.
# Usage: player.sh WIN_RUN_DIR SOURCE_DIR BUILD_WIN_DIR NATIVE_RUN_DIR [--inside-display]
set -eu
WIN_RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_WIN_DIR=$(cd "$3" && pwd)
NATIVE_RUN_DIR=$(cd "$4" && pwd)
EXE="$WIN_RUN_DIR/vook-demo.exe"
CHECK="$NATIVE_RUN_DIR/../tests/screenshot_check"

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
. "$SOURCE_DIR/tests/player_session.sh"
. "$SOURCE_DIR/tests/windows/wine_session.sh"
wine_prefix player
[ -x "$CHECK" ] || fail "no $CHECK: build the native tree with its tests"

work=$(mktemp -d)
server=
trap 'wine_stop; kill $server 2>/dev/null || true; rm -rf "$work"' EXIT

status=0; win "$EXE" --bogus 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "unknown argument: status $status, expected 2"
echo "ok: bad arguments (status 2)"

# screen WIDTHxHEIGHT: an Xvfb of that size on a free display (it picks and reports the number).
screen() {
    [ -z "$server" ] || { kill "$server"; wait "$server" 2>/dev/null || true; }
    rm -f "$work/display"
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    server=$!
    read -r number <"$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$number"
}

mkdir -p "$work/backdrop/media"
convert \( -size 2x2 xc:red -fill '#800000' -draw 'point 0,0' -draw 'point 1,1' -write mpr:r +delete \) \
        \( -size 2x2 xc:lime -fill '#008000' -draw 'point 0,0' -draw 'point 1,1' -write mpr:g +delete \) \
        \( -size 80x120 tile:mpr:r \) \( -size 80x120 tile:mpr:g \) +append +repage \
        "PNG24:$work/backdrop/media/velmora.png"
export SDL_AUDIODRIVER=dummy

screen 640x480
wine_stop
start_player "$work/backdrop" "$WINE" "$EXE" --window
wait_for_screenshot 8 16 "$work/window.png" "$CHECK" "$work/window.png" --backdrop
quit_player
echo "ok: in a window: $(cat "$work/window.png.check")"

wine_stop
screen 1920x1080
start_player "$work/backdrop" "$WINE" "$EXE"
wait_for_screenshot 8 16 "$work/full.ppm" /usr/bin/python3 "$SOURCE_DIR/tests/windows/letterbox_check.py" \
    "$work/full.ppm" --backdrop
quit_player
echo "ok: full screen: $(cat "$work/full.ppm.check")"
