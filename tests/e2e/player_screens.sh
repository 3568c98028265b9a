#!/bin/sh
# The player's picture on screens of other sizes, on X servers of its own, with and without a
# window manager (openbox): full screen at 1920x1080 (9x, bars left and right) and 1280x1024
# (8x, bars above and below); a window the window manager resizes (1280x960: 8x; 1000x700: 5x,
# centred on black); --scale 2; F and Alt+Enter switching a window to full screen and back.
# Every screenshot must show whole blocks of one colour at the largest whole scale that fits,
# black around them, and the second scene's backdrop (a red/green pixel checker).
# Usage: player_screens.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
DEMO="$RUN_DIR/vook-demo"
CHECK="$BUILD_DIR/tests/screenshot_check"

fail() { echo "FAIL: $*" >&2; exit 1; }
. "$SOURCE_DIR/tests/player_session.sh"

if [ "${4:-}" != "--inside-display" ]; then
    for config in "1920x1080 none" "1280x1024 none" "1920x1080 openbox" "1280x1024 openbox"; do
        set -- $config
        wm=""
        [ "$2" = none ] || wm=--wm
        sh "$SOURCE_DIR/tests/with_display.sh" --size "$1" $wm sh "$0" "$RUN_DIR" "$SOURCE_DIR" "$BUILD_DIR" \
            --inside-display "$1" "$2" || exit 1
    done
    exit 0
fi
size=$5
wm=$6
width=${size%x*}
height=${size#*x}
full_scale=$(( width / 160 < height / 120 ? width / 160 : height / 120 ))

work=$(mktemp -d)
trap 'kill -9 "$player_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/media"
# A pixel checker of two reds on the left and two greens on the right, as in player.sh.
convert \( -size 2x2 xc:red -fill '#800000' -draw 'point 0,0' -draw 'point 1,1' -write mpr:r +delete \) \
        \( -size 2x2 xc:lime -fill '#008000' -draw 'point 0,0' -draw 'point 1,1' -write mpr:g +delete \) \
        \( -size 80x120 tile:mpr:r \) \( -size 80x120 tile:mpr:g \) +append +repage \
        "PNG24:$work/media/velmora.png"

# shot WINDOW WHAT CHECK-ARGUMENT...: until a screenshot of WINDOW (root: the whole screen)
# passes the check with the backdrop, during the second scene.
shot() {
    target=$1; what=$2; shift 2
    file="$work/$(echo "$what" | tr ' /' '__').png"
    if [ "$target" = root ]; then
        wait_for_screenshot 8 16 "$file" "$CHECK" "$file" --backdrop "$@"
    else
        wait_for_screenshot 8 16 "$file" sh -c 'import -window "$1" "$2" && shift 2 && "$@"' shot "$target" "$file" \
            "$CHECK" "$file" --backdrop "$@"
    fi
    echo "ok: $size, $wm: $what: $(cat "$file.check")"
    [ -z "${DEMO_KEEP_SCREENSHOTS:-}" ] || cp "$file" "$DEMO_KEEP_SCREENSHOTS/$size-$wm-$(basename "$file")"
}
window_id() { timeout 20 xdotool search --sync --name vOOk | head -n 1; }
# until_size WxH: waits (at most 10 s) until the player's window is WxH inside; sets id.
until_size() {
    deadline=$(( $(date +%s) + 10 ))
    while :; do
        id=$(timeout 5 xdotool search --name vOOk 2>/dev/null | head -n 1 || true)
        [ -z "$id" ] || [ "$(inside_size "$id")" != "$1" ] || return 0
        [ "$(date +%s)" -lt "$deadline" ] || fail "the window did not become $1: ${id:+$(inside_size "$id")}"
        sleep 0.1
    done
}
# The window's inside size, WxH.
inside_size() { xwininfo -id "$1" | awk '$1 == "Width:" { w = $2 } $1 == "Height:" { h = $2 } END { print w "x" h }'; }

start_player "$work" env SDL_AUDIODRIVER=dummy "$DEMO" --start 8.5
shot root "full screen" --size "$size" --scale "$full_scale"
quit_player

start_player "$work" env SDL_AUDIODRIVER=dummy "$DEMO" --scale 2 --start 8.5
id=$(window_id)
shot "$id" "--scale 2" --size 320x240 --scale 2
# F: full screen over the whole screen, whatever manages the windows; Alt+Enter: back.
timeout 20 xdotool windowfocus --sync "$id" >/dev/null 2>&1 || true
timeout 20 xdotool key f
shot root "F" --size "$size" --scale "$full_scale"
timeout 20 xdotool key alt+Return
until_size 320x240
shot "$id" "Alt+Enter" --size 320x240 --scale 2
quit_player

if [ "$wm" != none ]; then
    # The window manager resizes the window: the picture follows in whole blocks.
    start_player "$work" env SDL_AUDIODRIVER=dummy "$DEMO" --window --start 8.5
    id=$(window_id)
    # Sizes that fit either screen with the window's frame (8x only on the larger).
    sizes="1000 700 5;900 800 5"
    [ "$width" -lt 1920 ] || sizes="1280 960 8;$sizes"
    old_ifs=$IFS; IFS=';'
    for to in $sizes; do
        IFS=$old_ifs
        set -- $to
        timeout 20 xdotool windowsize "$id" "$1" "$2"
        until_size "$1x$2"
        shot "$id" "resized to $1x$2" --size "$1x$2" --scale "$3"
    done
    quit_player
fi
