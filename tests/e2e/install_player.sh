#!/bin/sh
# The installed player on an X server of its own, started from /: it shows the installed media/velmora.png
# (replaced by a red/green pixel checker, with the layers over it removed) as the second
# scene's backdrop and plays the installed demo.mp3 without a word; alone in a prefix without
# data it names both places it looked, says "bar" as without demo.mp3, and still runs until
# Escape.
# Usage: install_player.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
CHECK="$BUILD_DIR/tests/screenshot_check"

fail() { echo "FAIL: $*" >&2; exit 1; }
. "$SOURCE_DIR/tests/player_session.sh"

if [ ! -d "$RUN_DIR/media" ] || [ ! -f "$RUN_DIR/demo.mp3" ]; then
    echo "skipped: this build makes no media/ or no demo.mp3 to install"
    exit 0
fi

if [ "${4:-}" != "--inside-display" ]; then
    exec sh "$SOURCE_DIR/tests/with_display.sh" sh "$0" "$1" "$2" "$3" --inside-display
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)
prefix="$work/prefix"
cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null || fail "cmake --install"
convert \( -size 2x2 xc:red -fill '#800000' -draw 'point 0,0' -draw 'point 1,1' -write mpr:r +delete \) \
        \( -size 2x2 xc:lime -fill '#008000' -draw 'point 0,0' -draw 'point 1,1' -write mpr:g +delete \) \
        \( -size 80x120 tile:mpr:r \) \( -size 80x120 tile:mpr:g \) +append +repage \
        "PNG24:$prefix/share/vook-demo/media/velmora.png"
# Without the tunnel's texture and the corner ornament, nothing but the faint plasma covers the
# checker, so it shows through the whole second scene (as in player.sh).
rm "$prefix/share/vook-demo/media/lent-tex.png" "$prefix/share/vook-demo/media/cornerleiska04.png"
mkdir -p "$work/bare/bin"
cp "$prefix/bin/vook-demo" "$work/bare/bin/"

# play PROGRAM WAIT: runs PROGRAM --window in /, its messages in $work/run/err; WAIT is a demo
# time in seconds to see a frame of, or "backdrop": screenshots during the second scene (demo
# time 8 to 16 s) until one shows its backdrop. Then Escape, which must end it with status 0.
play() {
    program=$1; wait_for=$2
    mkdir -p "$work/run"
    start_player --in / "$work/run" env SDL_AUDIODRIVER=dummy "$program" --window
    if [ "$wait_for" = backdrop ]; then
        wait_for_screenshot 8 16 "$work/shot.png" "$CHECK" "$work/shot.png" --backdrop
    else
        wait_for_demo_time "$wait_for"
    fi
    quit_player
}

play "$prefix/bin/vook-demo" backdrop
[ ! -s "$work/run/err" ] || fail "the installed player said: $(cat "$work/run/err")"
echo "ok: the installed player shows and plays the installed data"

play "$work/bare/bin/vook-demo" 2
for what in "media/ with the demo's pictures" demo.mp3; do
    grep -qF "found no $what in the working directory (/), beside the program ($work/bare/bin) nor in $work/bare/share/vook-demo" "$work/run/err" ||
        fail "no message for $what: $(cat "$work/run/err")"
done
grep -qx "FSOUND Error: bar" "$work/run/err" || fail "no \"bar\" without demo.mp3: $(cat "$work/run/err")"
echo "ok: without data it says where it looked and runs"
