#!/bin/sh
# The real player on an X server of its own: full screen and windowed, a screenshot during the second scene
# (4x4 blocks showing a red/green pixel-checker backdrop as media/velmora.png), Escape ends it with status 0;
# without media/ it still runs; without a display it says so and fails; bad arguments get usage.
# Usage: player.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
DEMO="$RUN_DIR/vook-demo"
CHECK="$BUILD_DIR/tests/screenshot_check"

fail() { echo "FAIL: $*" >&2; exit 1; }
. "$SOURCE_DIR/tests/player_session.sh"

if [ "${4:-}" != "--inside-display" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT

    # Arguments and the missing display need no X server.
    status=0; "$DEMO" --bogus 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || fail "unknown argument: status $status, expected 2"
    grep -q "usage: vook-demo " "$work/err" || fail "unknown argument: no usage line"
    "$DEMO" --help | grep -q -- "--window" || fail "--help does not list --window"

    status=0
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
        timeout 30 "$DEMO" 2>"$work/err") || status=$?
    [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "no display: status $status"
    grep -q "No display" "$work/err" || fail "no display: message missing: $(cat "$work/err")"
    echo "ok: arguments and missing display"

    exec sh "$SOURCE_DIR/tests/with_display.sh" sh "$0" "$1" "$2" "$3" --inside-display
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the player away from the build's run/, whose media/ it would find beside itself:
# each case's directory alone decides what pictures there are.
mkdir "$work/bin"
cp "$DEMO" "$work/bin/"
DEMO="$work/bin/vook-demo"

# play DIR WAIT ARGUMENT...: starts the demo in DIR with ARGUMENTs, waits for what WAIT asks,
# then presses Escape and expects status 0. WAIT is a demo time in seconds to see a frame of, or
# "backdrop": screenshots into DIR/shot.png during the second scene (demo time 8 to 16 s) until
# one shows its backdrop, however late a loaded machine gets there.
play() {
    dir=$1; wait_for=$2; shift 2
    start_player "$dir" env SDL_AUDIODRIVER=dummy "$DEMO" "$@"
    if [ "$wait_for" = backdrop ]; then
        wait_for_screenshot 8 16 "$dir/shot.png" "$CHECK" "$dir/shot.png" --backdrop
    else
        wait_for_demo_time "$wait_for"
    fi
    quit_player
}

mkdir -p "$work/backdrop/media" "$work/bare"
# A pixel checker of two reds on the left and two greens on the right: blurred or misplaced
# blocks cannot pass the 4x4 check.
convert \( -size 2x2 xc:red -fill '#800000' -draw 'point 0,0' -draw 'point 1,1' -write mpr:r +delete \) \
        \( -size 2x2 xc:lime -fill '#008000' -draw 'point 0,0' -draw 'point 1,1' -write mpr:g +delete \) \
        \( -size 80x120 tile:mpr:r \) \( -size 80x120 tile:mpr:g \) +append +repage \
        "PNG24:$work/backdrop/media/velmora.png"

play "$work/backdrop" backdrop
echo "ok: full screen"

play "$work/backdrop" backdrop --window
echo "ok: window"

play "$work/bare" 3 --window
echo "ok: runs without media/"
