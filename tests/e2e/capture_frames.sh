#!/bin/sh
# vook-capture's PNG frames: byte-identical across runs; frames 100..110 alone equal the same
# frames of a capture of 0..200; the viewer picture is the canvas's colour x alpha / 255 in
# K x K blocks; t = 7.999 is scene 0 and 8.0 scene 1; from 128 s frames are black; images load
# without a display; the spectrum of demo.mp3 reaches the scenes; the documented single-frame
# metaballs command writes one 160x120 RGBA PNG, and so does a plain name without a %d; the
# progress line counts the frames it renders; a --to past the timeline stops at its end.
# Runs with the run directory's media/ and demo.mp3 when they exist, without them otherwise.
# Usage: capture_frames.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
CAPTURE_WORK_SUBDIR=run
. "$(cd "$2" && pwd)/tests/capture_session.sh"
link_build_data

# Determinism. At 5 fps frames 100..110 are 20..22 s (heart sprites, which keep state), and
# 0..200 runs through the first four scenes, greetings included.
capture --fps 5 --from 20 --to 22 a/%03d.png
capture --fps 5 --from 20 --to 22 b/%03d.png
capture --fps 5 --to 40 long/%03d.png
[ "$(ls a | wc -l)" -eq 11 ] || fail "frames 100..110: got $(ls a | tr '\n' ' ')"
[ "$(ls long | wc -l)" -eq 201 ] || fail "frames 0..200: got $(ls long | wc -l) files"
for f in $(ls a); do
    cmp -s "a/$f" "b/$f" || fail "two captures differ at $f"
    cmp -s "a/$f" "long/$f" || fail "frame $f alone differs from the same frame of a longer capture"
done
echo "ok: determinism"

# The viewer picture against the canvas, at two scales, over several scenes.
for t in 5 10 20 36 50; do
    capture --fps 1 --from $t --to $t --canvas canvas/%03d.png
    capture --fps 1 --from $t --to $t viewer/%03d.png
    capture --fps 1 --from $t --to $t --scale 1 small/%03d.png
    name=$(printf '%03d.png' $t)
    [ "$("$CHECK" info "canvas/$name")" = "160x120 rgba" ] || fail "canvas frame at $t s"
    [ "$("$CHECK" info "viewer/$name")" = "640x480 rgb" ] || fail "viewer frame at $t s"
    "$CHECK" viewer "canvas/$name" "viewer/$name" 4 || fail "viewer picture at $t s"
    "$CHECK" viewer "canvas/$name" "small/$name" 1 || fail "scale 1 viewer picture at $t s"
done
echo "ok: viewer pictures"

# Scene selection at the frame times 7.999 and 8.0, through the same code path (--bench).
"$CAPTURE" --quiet --bench --fps 1000/7999 --to 7.999 >bench1 || fail "bench at 7.999"
grep -q '^0 title landscape *2 ' bench1 || fail "t = 7.999 is not scene 0: $(cat bench1)"
grep -q '^1 ' bench1 && fail "t = 7.999 reached scene 1: $(cat bench1)"
"$CAPTURE" --quiet --bench --fps 1/8 --to 8 >bench2 || fail "bench at 8.0"
grep -q '^0 title landscape *1 ' bench2 || fail "t = 0 is not scene 0: $(cat bench2)"
grep -q '^1 plasma, tunnel, image *1 ' bench2 || fail "t = 8.0 is not scene 1: $(cat bench2)"
echo "ok: 7.999 and 8.0"

# At 128 s the viewer sees black (the scenes before are rendered first); a --to past it stops
# there, saying so.
capture --fps 1/128 --from 128 --to 128 end/%d.png
"$CHECK" black end/1.png || fail "frame at 128 s"
"$CAPTURE" --quiet --fps 4 --from 127.75 --to 2:08.25 end2/%d.png >/dev/null 2>err || fail "--to 2:08.25: $(cat err)"
"$CHECK" black end2/512.png || fail "frame at 128 s"
[ "$(ls end2 | tr '\n' ' ')" = "511.png 512.png " ] || fail "--to past the end wrote $(ls end2 | tr '\n' ' ')"
grep -qxF "vook-capture: --to 128.25 is past the end of the timeline, which is 128 s long: stopping at 128 s" err ||
    fail "--to past the end: $(cat err)"
echo "ok: black at 128 s, nothing after it"

# Images load without a display: a backdrop for scene 1 (image 5) changes its frame.
mkdir -p "$work/images/media" "$work/bare"
convert -size 160x120 xc:'#3060c0' "PNG32:$work/images/media/velmora.png"
(cd "$work/images" && capture --fps 1/8 --from 8 --to 8 --canvas f%d.png)
(cd "$work/bare" && capture --fps 1/8 --from 8 --to 8 --canvas f%d.png)
cmp -s "$work/images/f1.png" "$work/bare/f1.png" && fail "media/velmora.png did not reach scene 1"
echo "ok: images load headless"

# The music reaches the scenes: scene 8 shakes image 5 by spectrum bin 3 (about 129 Hz).
# A low-rate tone keeps the 113-second file quick to make. Without any demo.mp3 (a copy of the
# program away from the build tree's, which it would find beside itself) the spectrum is silent.
mkdir -p "$work/music/media"
cp "$work/images/media/velmora.png" "$work/music/media/"
"$CHECK" tone 129 113 8000 | lame -r -s 8 --bitwidth 16 -m m -b 16 --silent - "$work/music/demo.mp3" 2>/dev/null
(cd "$work/music" && capture --fps 1/112 --from 112 --to 112 --canvas tone%d.png &&
    capture --no-audio --fps 1/112 --from 112 --to 112 --canvas silent%d.png &&
    mkdir lone && cp "$CAPTURE" lone/ && mv demo.mp3 away.mp3 &&
    lone/vook-capture --quiet --fps 1/112 --from 112 --to 112 --canvas nofile%d.png >/dev/null 2>err) ||
    fail "captures with a tone, silent and without demo.mp3: $(cat "$work/music/err")"
grep -qF "found no demo.mp3 in the working directory ($work/music), beside the program ($work/music/lone) nor in" \
    "$work/music/err" || fail "without demo.mp3: $(cat "$work/music/err")"
cmp -s "$work/music/tone1.png" "$work/music/silent1.png" && fail "the music's spectrum did not reach scene 8"
cmp -s "$work/music/nofile1.png" "$work/music/silent1.png" || fail "without demo.mp3 the spectrum is not silent"
echo "ok: spectrum from demo.mp3"

# The single-frame metaballs command of the README.
"$CAPTURE" --canvas --from 48 --to 48 out/%05d.png >summary 2>progress || fail "metaballs frame"
[ "$(ls out)" = "02880.png" ] || fail "metaballs frame: wrote $(ls out | tr '\n' ' ')"
[ "$("$CHECK" info out/02880.png)" = "160x120 rgba" ] || fail "metaballs frame is not 160x120 RGBA"
grep -q '2881 frames rendered, 1 written' summary || fail "summary: $(cat summary)"
grep -q '^frame 2881/2881 ' progress || fail "progress line: $(cat progress)"
capture --canvas --from 48 --to 48 one.png
cmp -s one.png out/02880.png || fail "the single frame named one.png differs from out/02880.png"
echo "ok: metaballs frame"
