#!/bin/sh
# The real player under Xvfb: full screen and windowed, a screenshot during the second scene
# (4x4 blocks showing a red/green pixel-checker backdrop as media/velmora.png), Escape ends it with status 0;
# without media/ it still runs; without a display it says so and fails; bad arguments get usage.
# Usage: player.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
DEMO="$RUN_DIR/demo"
CHECK="$BUILD_DIR/tests/screenshot_check"

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${4:-}" != "--inside-display" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT

    # Arguments and the missing display need no X server.
    status=0; "$DEMO" --bogus 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || fail "unknown argument: status $status, expected 2"
    grep -q "usage: demo" "$work/err" || fail "unknown argument: no usage line"
    "$DEMO" --help | grep -q -- "--window" || fail "--help does not list --window"

    status=0
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
        timeout 30 "$DEMO" 2>"$work/err") || status=$?
    [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "no display: status $status"
    grep -q "No display" "$work/err" || fail "no display: message missing: $(cat "$work/err")"
    echo "ok: arguments and missing display"

    exec xvfb-run -a -s "-screen 0 640x480x24" sh "$0" "$1" "$2" "$3" --inside-display
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Starts the demo in directory $1 with arguments $3..., waits for what $2 asks, then presses
# Escape and expects status 0. $2 is a number of seconds to let it run, or "backdrop": take
# screenshots into $1/shot.png until one shows the second scene's backdrop (demo time 8 to
# 16 s), however late a loaded machine starts it; give up after 60 s.
play() {
    dir=$1; wait_for=$2; shift 2
    (cd "$dir" && SDL_AUDIODRIVER=dummy exec "$DEMO" "$@" >"$dir/out" 2>"$dir/err") &
    pid=$!
    if [ "$wait_for" = backdrop ]; then
        sleep 8
        seen=no
        i=0
        while [ $i -lt 104 ]; do
            kill -0 "$pid" 2>/dev/null || fail "demo $* ended early: $(cat "$dir/err")"
            import -window root "$dir/shot.png"
            if "$CHECK" "$dir/shot.png" --backdrop >"$dir/check" 2>&1; then seen=yes; break; fi
            sleep 0.5
            i=$((i + 1))
        done
        [ "$seen" = yes ] || fail "demo $*: the backdrop never showed: $(cat "$dir/check")"
    else
        sleep "$wait_for"
        kill -0 "$pid" 2>/dev/null || fail "demo $* ended early: $(cat "$dir/err")"
    fi
    xdotool key Escape
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
        fail "demo $* did not end on Escape"
    fi
    status=0; wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "demo $* ended with status $status: $(cat "$dir/err")"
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
