#!/bin/sh
# vook-capture.exe under Wine against the native vook-capture: the per-scene digests of the
# whole timeline at 60 fps; PNG frames (viewer pictures at two scales, raw canvases) byte for
# byte, into a folder with a non-ASCII name; --force replacing existing frames (MoveFileEx);
# an existing output refused with status 2; bad arguments; a video with no ffmpeg to be
# found; a short mp4 through the Windows pipe (to ffmpeg_relay's ffmpeg.exe) byte for byte
# the native one's; and the same run from the release zip, elsewhere, with its data found
# beside the .exe.
# Usage: capture.sh WIN_RUN_DIR SOURCE_DIR BUILD_WIN_DIR NATIVE_RUN_DIR
set -eu
WIN_RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_WIN_DIR=$(cd "$3" && pwd)
NATIVE_RUN_DIR=$(cd "$4" && pwd)
EXE="$WIN_RUN_DIR/vook-capture.exe"
NATIVE="$NATIVE_RUN_DIR/vook-capture"
RELAY_DIR="$BUILD_WIN_DIR/tests/windows/relay"

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
. "$SOURCE_DIR/tests/windows/wine_session.sh"
wine_prefix capture
[ -x "$NATIVE" ] && [ -d "$NATIVE_RUN_DIR/media" ] || fail "no native vook-capture and media in $NATIVE_RUN_DIR"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$NATIVE_RUN_DIR"

# The whole timeline at the default 60 fps, every scene's digest.
"$NATIVE" --digest --quiet >"$work/native.digest"
win "$EXE" --digest --quiet >"$work/win.digest" 2>"$work/err" || fail "--digest: $(cat "$work/err")"
[ "$(head -n 13 "$work/win.digest")" = "$(head -n 13 "$work/native.digest")" ] ||
    fail "digests at 60 fps differ; native:
$(cat "$work/native.digest")
Windows:
$(cat "$work/win.digest")"
grep -q "7681 frames rendered" "$work/win.digest" || fail "not the whole timeline: $(cat "$work/win.digest")"
grep -q "$(printf '\r')" "$work/win.digest" && fail "output lines end in CR LF"
echo "ok: digests at 60 fps equal the native ones"

# PNG frames, byte for byte: viewer pictures at the default scale and at 2, raw canvases.
# vook-capture makes the frames' own folder, not the folders above it.
dir="$work/kuvat-äö"
mkdir "$dir"
for run in "default:" "scale2:--scale 2" "canvas:--canvas"; do
    name=${run%%:*}
    options=${run#*:}
    # shellcheck disable=SC2086
    "$NATIVE" --quiet $options --from 30 --to 30.25 "$dir/native-$name/%03d.png" ||
        fail "native $name frames"
    # shellcheck disable=SC2086
    win "$EXE" --quiet $options --from 30 --to 30.25 "$(winpath "$dir/win-$name")\\%03d.png" 2>"$work/err" ||
        fail "$name frames: $(cat "$work/err")"
    count=$(ls "$dir/native-$name" | wc -l)
    [ "$count" -eq 16 ] || fail "$name: $count native frames, expected 16"
    diff -r "$dir/native-$name" "$dir/win-$name" >/dev/null || fail "$name frames differ from the native ones"
done
echo "ok: PNG frames byte for byte the native ones, in a folder named kuvat-äö"

# An existing frame is refused without --force and replaced with it.
status=0; win "$EXE" --quiet --from 30 --to 30 "$(winpath "$dir/win-default")\\%03d.png" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "existing frame: status $status, expected 2"
grep -q "exists; add --force" "$work/err" || fail "existing frame: $(cat "$work/err")"
printf 'old' >"$dir/win-default/1800.png"
win "$EXE" --quiet --force --fps 60 --from 30 --to 30 "$(winpath "$dir/win-default")\\%03d.png" 2>"$work/err" ||
    fail "--force: $(cat "$work/err")"
cmp -s "$dir/native-default/1800.png" "$dir/win-default/1800.png" || fail "--force did not replace the frame"
ls "$dir/win-default" | grep -q '\.part$' && fail "--force left a .part file"
echo "ok: an existing output is refused (status 2), and replaced with --force"

status=0; win "$EXE" --bogus 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "unknown argument: status $status, expected 2"
status=0; PATH=/usr/bin:/bin win "$EXE" --quiet "$(winpath "$work/none.mp4")" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && grep -q "ffmpeg was not found" "$work/err" || fail "no ffmpeg: status $status: $(cat "$work/err")"
echo "ok: bad arguments (status 2), no ffmpeg (status 1)"

# A short video through the Windows pipe.
"$NATIVE" --quiet --from 10 --to 11 "$work/native.mp4"
WINEPATH="$(winpath "$RELAY_DIR")" win "$EXE" --quiet --from 10 --to 11 "$(winpath "$work/win.mp4")" 2>"$work/err" ||
    fail "video: $(cat "$work/err")"
cmp -s "$work/native.mp4" "$work/win.mp4" || fail "the video differs from the native one"
echo "ok: a one-second mp4 through the pipe to ffmpeg.exe, byte for byte the native one"

# The release zip, unpacked into a folder with a non-ASCII name and run from elsewhere: media/
# and demo.mp3 beside the .exe.
zip=$(ls "$BUILD_WIN_DIR"/vook-demo-*-windows-x64.zip 2>/dev/null | head -n 1)
if [ -n "$zip" ]; then
    mkdir "$work/Ünpacked" "$work/elsewhere"
    python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/Ünpacked"
    unpacked=$(ls -d "$work/Ünpacked"/vook-demo-*)
    (cd "$work/elsewhere" && win "$unpacked/vook-capture.exe" --digest --fps 30 --quiet >"$work/zip.digest" 2>"$work/err") ||
        fail "from the zip: $(cat "$work/err")"
    [ "$(head -n 12 "$work/zip.digest")" = "$(cat "$SOURCE_DIR/tests/whole_run_digests.txt")" ] ||
        fail "from the zip, the digests differ: $(cat "$work/zip.digest") $(cat "$work/err")"
    echo "ok: the zip's vook-capture.exe, run from another folder, finds its data and draws the same pictures"
else
    echo "skipped: the zip (cmake --build build-win --target windows_zip)"
fi
