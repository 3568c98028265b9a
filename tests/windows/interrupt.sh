#!/bin/sh
# Interrupting vook-capture.exe under Wine: Ctrl-C (Wine turns SIGINT into the console's
# CTRL_C_EVENT) while PNG frames are written and while a video goes through ffmpeg.exe: the
# program says where it stopped, removes the unfinished output, ends with Windows' Ctrl-C
# status (0xC000013A, seen here as 58) and leaves no encoder running; killed outright, it
# still leaves no encoder (the job object ends it).
# Usage: interrupt.sh WIN_RUN_DIR SOURCE_DIR BUILD_WIN_DIR NATIVE_RUN_DIR
set -eu
WIN_RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_WIN_DIR=$(cd "$3" && pwd)
NATIVE_RUN_DIR=$(cd "$4" && pwd)
EXE="$WIN_RUN_DIR/vook-capture.exe"
RELAY_DIR="$BUILD_WIN_DIR/tests/windows/relay"

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
. "$SOURCE_DIR/tests/windows/wine_session.sh"
wine_prefix interrupt

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$NATIVE_RUN_DIR"

# until_exists PATH: waits up to 60 s for PATH.
until_exists() {
    i=0
    while [ ! -e "$1" ]; do
        i=$((i + 1))
        [ $i -lt 600 ] || fail "$1 did not appear"
        sleep 0.1
    done
}

# no_encoder_left TAG: no process whose command line holds TAG is left after 3 s.
no_encoder_left() {
    i=0
    while pgrep -f "$1" >/dev/null; do
        i=$((i + 1))
        [ $i -lt 30 ] || fail "an encoder is still running: $(pgrep -af "$1")"
        sleep 0.1
    done
}

# PNG frames: Ctrl-C once the first frames are there.
"$WINE" "$EXE" --quiet "$(winpath "$work/frames")\\%05d.png" >"$work/out" 2>"$work/err" &
pid=$!
until_exists "$work/frames/00010.png"
kill -INT "$pid"
status=0; wait "$pid" || status=$?
[ "$status" -eq 58 ] || fail "Ctrl-C during frames: status $status, expected 58 (0xC000013A): $(cat "$work/err")"
grep -q "interrupted at frame [0-9]*; unfinished output removed" "$work/err" || fail "no message: $(cat "$work/err")"
ls "$work/frames" | grep -q '\.part$' && fail "a .part frame was left"
echo "ok: Ctrl-C during PNG frames ($(sed -n 's/.*\(interrupted at frame [0-9]*\).*/\1/p' "$work/err"))"

# A video: Ctrl-C while ffmpeg.exe encodes.
tag="ctrlc-$$"
WINEPATH="$(winpath "$RELAY_DIR")" "$WINE" "$EXE" --quiet "$(winpath "$work/$tag.mp4")" >"$work/out" 2>"$work/err" &
pid=$!
until_exists "$work/$tag.mp4.part"
sleep 0.5
kill -INT "$pid"
status=0; wait "$pid" || status=$?
[ "$status" -eq 58 ] || fail "Ctrl-C during a video: status $status, expected 58: $(cat "$work/err")"
grep -q "unfinished output removed" "$work/err" || fail "no message: $(cat "$work/err")"
no_encoder_left "$tag"
[ -e "$work/$tag.mp4.part" ] && fail "the unfinished video was left"
[ -e "$work/$tag.mp4" ] && fail "an unfinished video was named as finished"
echo "ok: Ctrl-C during a video: no encoder and no partial file left"

# Killed outright: the job object still ends the encoder.
tag="killed-$$"
WINEPATH="$(winpath "$RELAY_DIR")" "$WINE" "$EXE" --quiet "$(winpath "$work/$tag.mp4")" >"$work/out" 2>"$work/err" &
pid=$!
until_exists "$work/$tag.mp4.part"
sleep 0.5
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
no_encoder_left "$tag"
[ -e "$work/$tag.mp4" ] && fail "a killed capture named its video as finished"
echo "ok: killed outright: no encoder left"
