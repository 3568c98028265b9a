#!/bin/sh
# Files in the working directory that are wrong in every way a user can make them: demo.mp3 as
# a link to /dev/zero, as a named pipe without a writer, larger than 64 MB, cut short; pictures
# in media/ as a named pipe, a link to /dev/zero, larger than 64 MB, cut short, claiming
# 30000x30000 pixels. vook-capture and the player (on an X server of its own) go on as for a
# missing or undecodable file (silent music with the player's "bar", empty image slots), say on
# standard error what was wrong with each file, come back at once and stay small.
# Usage: bad_input.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
DEMO="$RUN_DIR/vook-demo"
CAPTURE="$RUN_DIR/vook-capture"
# Memory bounds in kB: both programs take about 20 MB (capture) and 100 MB (player under
# Xvfb) with good files; reading /dev/zero took gigabytes.
CAPTURE_KB=150000
PLAYER_KB=400000

fail() { echo "FAIL: $*" >&2; exit 1; }
. "$SOURCE_DIR/tests/player_session.sh"

# run_measured DIR COMMAND...: runs COMMAND in DIR (output in DIR/out and DIR/err) and polls
# its peak resident memory (VmHWM, kB) until it ends; leaves the peak in $peak, the wall time
# in ms in $took and the exit status in $status. A hang or an endless read is killed after
# 60 s and fails the caller.
run_measured() {
    dir=$1
    shift
    started=$(date +%s%N)
    (cd "$dir" && exec "$@" >out 2>err) &
    pid=$!
    peak=0
    polls=0
    while [ -r "/proc/$pid/status" ] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null; do
        hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
        polls=$((polls + 1))
        [ "$polls" -lt 1200 ] || kill -9 "$pid"
        sleep 0.05
    done
    status=0
    wait "$pid" || status=$?
    took=$((($(date +%s%N) - started) / 1000000))
}

# The exact header of a PNG file claiming 30000x30000 one-bit grey pixels, CRCs included.
claim_30000() {
    printf '\211PNG\r\n\032\n\000\000\000\015IHDR\000\000u0\000\000u0\001\000\000\000\000\0305\241\213'
    printf '\000\000\000\000IEND\256B`\202'
}

# Fills directory $1 with a media/ whose pictures are each wrong in another way (the others
# are the good ones) and whose demo.mp3 is what $2 asks for: zero, fifo, huge or cut.
make_case() {
    dir=$1
    mkdir -p "$dir/media"
    cp "$RUN_DIR"/media/*.png "$dir/media/"
    rm "$dir/media/velmora.png" "$dir/media/lent-tex.png" "$dir/media/credits02.png" "$dir/media/star.png" \
        "$dir/media/blue.png"
    mkfifo "$dir/media/velmora.png"
    ln -s /dev/zero "$dir/media/lent-tex.png"
    truncate -s 65M "$dir/media/credits02.png"
    head -c 1000 "$RUN_DIR/media/star.png" >"$dir/media/star.png"
    claim_30000 >"$dir/media/blue.png"
    case $2 in
        zero) ln -s /dev/zero "$dir/demo.mp3" ;;
        fifo) mkfifo "$dir/demo.mp3" ;;
        huge) truncate -s 65M "$dir/demo.mp3" ;;
        cut) head -c 100000 "$RUN_DIR/demo.mp3" >"$dir/demo.mp3" ;;
    esac
}

# check_said CASE FILE LINE...: each LINE appears in FILE as a whole line.
check_said() {
    name=$1; file=$2; shift 2
    for line in "$@"; do
        grep -qxF "$line" "$file" || fail "$name: no line '$line' in: $(cat "$file")"
    done
}

# said_by PROGRAM LINES: the lines as PROGRAM says them, its name first.
said_by() {
    printf '%s\n' "$2" | sed "s/^/$1: /"
}

MEDIA_LINES="media/velmora.png: a named pipe, not a regular file; image slot 5 stays empty
media/lent-tex.png: a device, not a regular file; image slot 4 stays empty
media/credits02.png: 68157440 bytes, more than the 64 MB a picture file may have; image slot 8 stays empty
media/star.png: cut short or damaged: its chunks run past the end of the file; image slot 51 stays empty
media/blue.png: 30000x30000 pixels, more than the 8192 a picture may have on a side; image slot 35 stays empty"

music_line() {
    case $1 in
        zero) echo "demo.mp3: a device, not a regular file" ;;
        fifo) echo "demo.mp3: a named pipe, not a regular file" ;;
        huge) echo "demo.mp3: 68157440 bytes, more than the 64 MB a music file may have" ;;
        cut) echo "" ;;
    esac
}

if [ "${4:-}" != "--inside-display" ]; then
    [ -x "$CAPTURE" ] || fail "no vook-capture in $RUN_DIR"
    [ -s "$RUN_DIR/demo.mp3" ] || fail "no demo.mp3 in $RUN_DIR: the build makes it with lame"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT

    for music in zero fifo huge cut; do
        make_case "$work/$music" "$music"
        run_measured "$work/$music" "$CAPTURE" --bench --to 2 --quiet
        [ "$status" -eq 0 ] || fail "capture with demo.mp3 $music: status $status: $(cat "$work/$music/err")"
        grep -q "frames rendered" "$work/$music/out" || fail "capture with demo.mp3 $music did not render"
        [ "$peak" -lt "$CAPTURE_KB" ] || fail "capture with demo.mp3 $music: peak memory $peak kB"
        old_ifs=$IFS; IFS='
'
        # shellcheck disable=SC2086
        check_said "capture $music" "$work/$music/err" $(said_by vook-capture "$MEDIA_LINES")
        IFS=$old_ifs
        line=$(music_line "$music")
        if [ -n "$line" ]; then
            check_said "capture $music" "$work/$music/err" "vook-capture: $line; the spectrum stays silent"
        elif grep -q "demo.mp3" "$work/$music/err"; then
            fail "capture: a demo.mp3 cut short plays what it has, without complaint: $(cat "$work/$music/err")"
        fi
        echo "ok: vook-capture, demo.mp3 $music and broken pictures ($took ms, $peak kB)"
    done
    exec sh "$SOURCE_DIR/tests/with_display.sh" sh "$0" "$1" "$2" "$3" --inside-display
fi

[ -x "$DEMO" ] || fail "no vook-demo in $RUN_DIR"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for music in zero fifo huge; do
    make_case "$work/$music" "$music"
    start_player "$work/$music" env SDL_AUDIODRIVER=dummy "$DEMO" --window
    # The pictures and the music are loaded (and refused) before the first frame.
    wait_for_demo_time 1
    rss=$(player_memory_kb)
    quit_player
    [ "$rss" -lt "$PLAYER_KB" ] || fail "player with demo.mp3 $music: peak memory $rss kB"
    old_ifs=$IFS; IFS='
'
    # shellcheck disable=SC2086
    check_said "player $music" "$work/$music/err" $(said_by vook-demo "$MEDIA_LINES") \
        "vook-demo: $(music_line "$music")" "vook-demo: FSOUND Error: bar"
    IFS=$old_ifs
    [ "$(grep -c "FSOUND Error" "$work/$music/err")" -eq 1 ] || fail "player $music: more than one message box"
    echo "ok: player, demo.mp3 $music and broken pictures, \"bar\" and silence ($rss kB)"
done
