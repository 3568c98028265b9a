#!/bin/sh
# The build's generated assets: every picture of the image table in RUN_DIR/media and
# demo.mp3 beside the player, and the generators make the same bytes when run again.
# Usage: media_generated.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
MEDIA_TOOL="$BUILD_DIR/tools/media/demo-media"
SOUND_TOOL="$BUILD_DIR/tools/soundtrack/demo-soundtrack"
BUILT_WAV="$BUILD_DIR/tools/soundtrack/demo.wav"

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ ! -x "$MEDIA_TOOL" ]; then
    echo "skipped: this build does not generate the media (DEMO_BUILD_TOOLS=OFF)"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every file the image table loads, once each (slots 29 and 36 share one).
FILES=$(awk '/^[0-9]/ { print $2 }' "$SOURCE_DIR/data/media_files.txt" | sort -u)

count=0
for f in $FILES; do
    [ -s "$RUN_DIR/media/$f" ] || fail "media/$f missing or empty"
    count=$((count + 1))
done
[ "$count" -eq 21 ] || fail "expected 21 files, listed $count"
echo "ok: all $count pictures in $RUN_DIR/media"

"$MEDIA_TOOL" "$work/media" || fail "demo-media failed"
for f in $FILES; do
    cmp -s "$work/media/$f" "$RUN_DIR/media/$f" || fail "media/$f differs from a second run of demo-media"
done
echo "ok: a second run paints the same bytes"

if [ ! -f "$BUILT_WAV" ]; then
    command -v lame >/dev/null 2>&1 && fail "lame is installed but the build made no soundtrack"
    echo "skipped: no lame, no demo.mp3 (the demo runs silently)"
    exit 0
fi
size=$(wc -c <"$RUN_DIR/demo.mp3" 2>/dev/null || echo 0)
[ "$size" -gt 1000000 ] || fail "demo.mp3 missing or too small ($size bytes)"
echo "ok: demo.mp3, $size bytes"

"$SOUND_TOOL" "$work/demo.wav" >/dev/null || fail "demo-soundtrack failed"
cmp -s "$work/demo.wav" "$BUILT_WAV" || fail "a second run of demo-soundtrack synthesises different samples"
echo "ok: a second run synthesises the same samples"
