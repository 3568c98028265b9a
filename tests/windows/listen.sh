#!/bin/sh
# The Windows player's music as a listener hears it: vook-demo.exe under Wine in a window on
# Xvfb, playing through SDL2's Windows audio and Wine's sound path into a PulseAudio server of
# the test's own (a null sink whose monitor is recorded, tools/listen/listen.py), 20 s, then
# Escape (status 0). Wine's sound path adds a fixed latency our layer cannot see (the start
# is heard about 0.2 s later than it measures) and now and then a short gap of its own: a
# stretch of silence after which the music goes on exactly where it stopped, nothing lost.
# Those are allowed and reported, and so is the layer skipping forward after them to catch up
# with the clock, as it does after any stall. Anything our layer does wrong is not: music
# repeated or garbled, more music skipped than Wine's silence made up for, the sound wandering
# against the clock by more than 50 ms, a recording that is not the decoded music bit for bit.
# Usage: listen.sh WIN_RUN_DIR SOURCE_DIR BUILD_WIN_DIR NATIVE_RUN_DIR
set -eu
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_WIN_DIR=$(cd "$3" && pwd)
NATIVE_RUN_DIR=$(cd "$4" && pwd)

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
for tool in pulseaudio pactl parec xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh --tests installs it)"
done

report=$(sh "$SOURCE_DIR/tests/with_display.sh" /usr/bin/python3 "$SOURCE_DIR/tools/listen/listen.py" \
    "$NATIVE_RUN_DIR" "$NATIVE_RUN_DIR/../tools/listen/music_pcm" --window --seconds 20 --until 19 \
    --player "$BUILD_WIN_DIR/tests/windows/vook-demo-under-wine" 2>&1) || fail "the listening run failed: $report"
printf '%s\n' "$report"

printf '%s\n' "$report" | grep -q "ok: Escape ended it with status 0" || fail "Escape did not end it with status 0"
printf '%s\n' "$report" | grep -q "bit-exact alignment" || fail "the recording is not the decoded music bit for bit"
printf '%s\n' "$report" | grep -q "^music: frame 0 first heard" || fail "the music was not heard from its start"
bad=$(printf '%s\n' "$report" | grep -E "^  (repeat|glitch) at" || true)
[ -z "$bad" ] || fail "music repeated or garbled: $bad"
# Wine's gaps and our catching up: a gap's silence is lateness Wine added; the layer may then
# skip forward (within the gap or as a jump after it), but never more music in all than the
# silence so far, and never back.
printf '%s\n' "$report" | awk '
    /^  (gap|jump) at / {
        silent = 0; moved = 0
        for (i = 1; i <= NF; i++) { if ($(i + 1) == "ms" && $(i + 2) == "silent") silent = $i; if ($i == "moved") moved = $(i + 1) }
        lost = moved + silent
        if (lost < -0.15) { print "music went back: " $0; bad = 1 }
        debt += silent - lost
        if (debt < -0.15) { print "more music skipped than the silence before it: " $0; bad = 1 }
        total += silent; skipped += lost; n++ }
    END { if (!bad) printf "ok: %d break(s): %.1f ms of silence from Wine'"'"'s sound path, %.1f ms of music skipped to catch up\n", n, total, skipped; exit bad }' ||
    fail "see above"
lag=$(printf '%s\n' "$report" | sed -n 's/.*the sound against the clock: within \([0-9.]*\) ms.*/\1/p')
[ -n "$lag" ] || fail "no figure for the sound against the clock"
awk -v lag="$lag" 'BEGIN { exit !(lag <= 50) }' || fail "the sound wandered $lag ms against the clock"
echo "ok: the sound stays within $lag ms of its typical lag behind the clock"
