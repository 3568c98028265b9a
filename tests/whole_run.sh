#!/bin/sh
# The whole timeline at 30 frames per second through vook-capture, with the generated media
# and music: every effect and scene with real pictures and a real spectrum, nothing written.
# The hash of every frame, per scene, must be the recorded one (whole_run_digests.txt beside
# this script): any changed pixel anywhere in the 128 s shows, in this build and in the
# sanitizer build, which runs it with the media of the normal build. After a change that is
# meant to change pictures, look at them, then record the new table with
#   vook-capture --digest --fps 30 --quiet | head -n 12 > tests/whole_run_digests.txt
# Usage: whole_run.sh DEMO_CAPTURE MEDIA_RUN_DIR
set -eu
CAPTURE=$1
expected="$(dirname "$0")/whole_run_digests.txt"
cd "$2"

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -d media ] || fail "no media/ in $2: build the normal tree first"
[ -s demo.mp3 ] || fail "no demo.mp3 in $2: build the normal tree first"
out=$("$CAPTURE" --digest --fps 30 --quiet 2>&1) || fail "vook-capture failed: $out"
case "$out" in
    *"the spectrum stays silent"*) fail "the music was not used: $out" ;;
esac
echo "$out" | grep -q "3841 frames rendered" || fail "not the whole timeline: $out"
table=$(echo "$out" | head -n 12)
[ "$table" = "$(cat "$expected")" ] || fail "the pictures changed; per scene, expected:
$(cat "$expected")
got:
$table"
echo "ok: $(echo "$out" | tail -n 1)"
