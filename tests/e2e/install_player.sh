#!/bin/sh
# The installed player under Xvfb, started from /: it shows the installed media/velmora.png
# (replaced by a red/green pixel checker, with the layers over it removed) as the second
# scene's backdrop and plays the installed demo.mp3 without a word; alone in a prefix without
# data it names both places it looked, says "bar" as without demo.mp3, and still runs until
# Escape.
# Usage: install_player.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
CHECK="$BUILD_DIR/tests/screenshot_check"

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ ! -d "$RUN_DIR/media" ] || [ ! -f "$RUN_DIR/demo.mp3" ]; then
    echo "skipped: this build makes no media/ or no demo.mp3 to install"
    exit 0
fi

if [ "${4:-}" != "--inside-display" ]; then
    exec xvfb-run -a -s "-screen 0 640x480x24" sh "$0" "$1" "$2" "$3" --inside-display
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

# play PROGRAM WAIT: runs PROGRAM --window in /, its messages in $work/err; WAIT is a number of
# seconds, or "backdrop": take screenshots until one shows the second scene's backdrop (demo
# time 8 to 16 s), giving up after 60 s. Then Escape, which must end it with status 0.
play() {
    program=$1; wait_for=$2
    (cd / && SDL_AUDIODRIVER=dummy exec "$program" --window >/dev/null 2>"$work/err") &
    pid=$!
    if [ "$wait_for" = backdrop ]; then
        sleep 8
        seen=no
        i=0
        while [ $i -lt 104 ]; do
            kill -0 "$pid" 2>/dev/null || fail "$program ended early: $(cat "$work/err")"
            import -window root "$work/shot.png"
            if "$CHECK" "$work/shot.png" --backdrop >"$work/check" 2>&1; then seen=yes; break; fi
            sleep 0.5
            i=$((i + 1))
        done
        [ "$seen" = yes ] || fail "$program: the installed backdrop never showed: $(cat "$work/check")"
    else
        sleep "$wait_for"
        kill -0 "$pid" 2>/dev/null || fail "$program ended early: $(cat "$work/err")"
    fi
    timeout 20 xdotool search --sync --name vOOk windowfocus --sync key Escape || fail "xdotool"
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
        fail "$program did not end on Escape"
    fi
    status=0; wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "$program ended with status $status: $(cat "$work/err")"
}

play "$prefix/bin/vook-demo" backdrop
[ ! -s "$work/err" ] || fail "the installed player said: $(cat "$work/err")"
echo "ok: the installed player shows and plays the installed data"

play "$work/bare/bin/vook-demo" 2
for what in "media/ with the demo's pictures" demo.mp3; do
    grep -qF "found no $what in the working directory (/) nor in $work/bare/share/vook-demo" "$work/err" ||
        fail "no message for $what: $(cat "$work/err")"
done
grep -qx "FSOUND Error: bar" "$work/err" || fail "no \"bar\" without demo.mp3: $(cat "$work/err")"
echo "ok: without data it says where it looked and runs"
