#!/bin/sh
# The whole timeline at 30 frames per second through demo-capture, with the generated media
# and music: every effect and scene with real pictures and a real spectrum, nothing written.
# The sanitizer build runs it with the media of the normal build.
# Usage: whole_run.sh DEMO_CAPTURE MEDIA_RUN_DIR
set -eu
CAPTURE=$1
cd "$2"

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -d media ] || fail "no media/ in $2: build the normal tree first"
[ -s demo.mp3 ] || fail "no demo.mp3 in $2: build the normal tree first"
out=$("$CAPTURE" --bench --fps 30 --quiet 2>&1) || fail "demo-capture failed: $out"
case "$out" in
    *"could not be decoded"*) fail "the music was not used: $out" ;;
esac
echo "$out" | grep -q "3841 frames rendered" || fail "not the whole timeline: $out"
echo "ok: $(echo "$out" | tail -n 1)"
