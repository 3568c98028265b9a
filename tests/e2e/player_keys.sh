#!/bin/sh
# The player's keys, pressed through XTEST on an X server of its own, seen in its frame log:
# a seek (Right, Up, Down, Left, Home, and --start) draws exactly the frame vook-capture
# --fps 60 draws at its target (the hashes of the screen canvas agree); Space stops the frames
# and P lets them go on from the frame that was on screen, and a seek while paused shows its
# frame and stays paused; Q quits with status 0; --exit-at-end ends at the end of the
# timeline with status 0; on the black screen after it the player waits instead of drawing as
# fast as it can.
# Usage: player_keys.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
DEMO="$RUN_DIR/vook-demo"
CAPTURE="$RUN_DIR/vook-capture"

fail() { echo "FAIL: $*" >&2; exit 1; }
. "$SOURCE_DIR/tests/player_session.sh"

if [ ! -d "$RUN_DIR/media" ] || [ ! -f "$RUN_DIR/demo.mp3" ]; then
    echo "skipped: this build makes no media/ or no demo.mp3"
    exit 0
fi
if [ "${4:-}" != "--inside-display" ]; then
    exec sh "$SOURCE_DIR/tests/with_display.sh" sh "$0" "$1" "$2" "$3" --inside-display
fi

work=$(mktemp -d)
trap 'kill -9 "$player_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
log="$work/frames.log"

# The number of lines of KIND in the frame log.
count() { grep -c "^$1 " "$log" || true; }
# Waits until the frame log has more than N lines of KIND: wait_for_line KIND N
wait_for_line() {
    i=0
    until [ "$(count "$1")" -gt "$2" ]; do
        kill -0 "$player_pid" 2>/dev/null || fail "the player ended early: $(cat "$work/err")"
        i=$((i + 1))
        [ $i -lt 300 ] || fail "no new '$1' line in the frame log within 30 s"
        sleep 0.1
    done
}
# press KEY KIND: presses KEY and waits for one more line of KIND; prints that line.
press() {
    before=$(count "$2")
    xdotool key "$1"
    wait_for_line "$2" "$before"
    grep "^$2 " "$log" | tail -n 1
}
# The demo time on screen when the last line of KIND came: that of the line before it.
time_before() { awk -v k="$1" '$1 == k { at = t } { t = $3 } END { print at + 0 }' "$log"; }
# check_seek LINE WANTED: the seek line's time is within a frame of WANTED (clamped to the
# timeline), and its hash is vook-capture's for that frame.
check_seek() {
    t=$(echo "$1" | awk '{ print $3 }')
    hash=$(echo "$1" | awk '{ print $2 }')
    awk -v t="$t" -v w="$2" 'BEGIN { if (w < 0) w = 0; if (w > 128) w = 128; d = t - w; exit !(d <= 0.0167 && d >= -0.0167) }' ||
        fail "a seek to $2 s went to $t s"
    want=$(cd "$RUN_DIR" && "$CAPTURE" --fps 60 --from "$t" --to "$t" --digest --quiet | awk '$1 == "all" { print $3 }')
    [ "$hash" = "$want" ] || fail "the frame a seek drew at $t s hashes to $hash, vook-capture's to $want"
    echo "ok: seek to $t s, the frame vook-capture draws there ($hash)"
}
focus() { timeout 20 xdotool search --sync --name vOOk windowfocus --sync >/dev/null || fail "no window to focus"; }

start_player --in "$RUN_DIR" "$work" env SDL_AUDIODRIVER=dummy "$DEMO" --window
wait_for_demo_time 1
focus

line=$(press Right seek)
check_seek "$line" "$(time_before seek | awk '{ print $1 + 5 }')"
# Into the sprites of the third scene, which depend on every frame before them.
line=$(press Up seek)
check_seek "$line" "$(time_before seek | awk '{ print $1 + 30 }')"

# Paused: no frame is drawn until P; a seek meanwhile shows its frame and stays paused.
paused=$(press space pause)
frames=$(count frame)
sleep 1
[ "$(count frame)" -eq "$frames" ] || fail "frames went on after Space"
held=$(echo "$paused" | awk '{ print $3 }')
line=$(press Up seek)
sleep 0.5
[ "$(count frame)" -eq "$frames" ] || fail "frames went on after a seek while paused"
check_seek "$line" "$(echo "$held" | awk '{ print $1 + 30 }')"
target=$(echo "$line" | awk '{ print $3 }')
press p resume >/dev/null
wait_for_line frame "$frames"
first=$(awk -v n="$frames" '$1 == "frame" { k++; if (k == n + 1) { print $3; exit } }' "$log")
awk -v a="$first" -v b="$target" 'BEGIN { exit !(a >= b && a < b + 0.25) }' ||
    fail "after P the frames went on from $first s, not from $target s"
echo "ok: Space pauses, a seek meanwhile stays paused, P goes on from $target s"

line=$(press Down seek)
check_seek "$line" "$(time_before seek | awk '{ print $1 - 30 }')"
line=$(press Home seek)
check_seek "$line" 0
line=$(press Left seek)
check_seek "$line" 0
# Up from 0 to 30, 60, 90 and 120 s. What the last seek cost: from the frame on screen when Up
# came to the seek's frame on screen (at most a frame more than the seek itself).
for target in 30 60 90 120; do
    line=$(press Up seek)
    check_seek "$line" "$(time_before seek | awk '{ print $1 + 30 }')"
done
echo "a seek to 120 s took $(awk '$1 == "seek" { ms = ($4 - last) / 1e6 } { last = $4 } END { printf "%.0f", ms }' "$log") ms"
xdotool key q
i=0
while kill -0 "$player_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$player_pid" 2>/dev/null && fail "Q did not end the player"
status=0; wait "$player_pid" || status=$?
[ "$status" -eq 0 ] || fail "Q: status $status"
echo "ok: Q quits with status 0"

# --start: the first picture is the frame vook-capture draws there; a seek to 120 s costs the
# time between the start-up's last step and that frame.
start_player --in "$RUN_DIR" "$work" env SDL_AUDIODRIVER=dummy "$DEMO" --window --start 2:00
wait_for_demo_time 120.5
check_seek "$(grep '^seek ' "$log" | head -n 1)" 120
[ "$(awk '$1 == "frame" { print $3; exit }' "$log" | cut -d. -f1)" -ge 120 ] || fail "--start 2:00 began before 120 s"
quit_player

# --exit-at-end ends by itself at 128 s; without it the black screen waits for the user.
start_player --in "$RUN_DIR" "$work" env SDL_AUDIODRIVER=dummy "$DEMO" --window --no-vsync --start 126 --exit-at-end
i=0
while kill -0 "$player_pid" 2>/dev/null && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$player_pid" 2>/dev/null && fail "--exit-at-end did not end the player"
status=0; wait "$player_pid" || status=$?
[ "$status" -eq 0 ] || fail "--exit-at-end: status $status: $(cat "$work/err")"
awk '$1 == "frame" { t = $3 } END { exit !(t >= 128) }' "$log" || fail "--exit-at-end ended before 128 s"
echo "ok: --exit-at-end ends at 128 s with status 0"

start_player --in "$RUN_DIR" "$work" env SDL_AUDIODRIVER=dummy "$DEMO" --window --no-vsync --start 127
wait_for_demo_time 128.5
ticks() { awk '{ print $14 + $15 }' "/proc/$player_pid/stat"; }
a=$(ticks); sleep 3; b=$(ticks)
hz=$(getconf CLK_TCK)
# Drawing as fast as it can, it used a whole core (3 s); waiting, it uses a few percent.
[ $((b - a)) -lt $((hz * 3 / 4)) ] || fail "on the black screen the player used $((b - a)) of $((3 * hz)) ticks"
echo "ok: the black screen after the end waits: $((b - a)) clock ticks of $((3 * hz)) in 3 s"
quit_player
[ ! -s "$work/err" ] || fail "the player said: $(cat "$work/err")"
