#!/bin/sh
# vook-capture at the sizes video sites take: --for-video-site makes a 3840x2160 H.264 video
# at 60 fps with AAC at 320 kb/s, the 2880x2160 picture in 18x18 blocks between black bars;
# decoded, every block is uniform within the codec's error and close to the PNG frame of the
# same options. --lossless decodes to exactly the PNG frames (H.264 in RGB in a 4K .mp4, FFV1
# in an .mkv of odd size), every block exactly uniform.
# Usage: capture_sizes.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
. "$(cd "$2" && pwd)/tests/capture_session.sh"
link_build_data

probe() { ffprobe -v error -show_entries "stream=$2" -of default=noprint_wrappers=1 "$1"; }
# frames FILE DIR: the video's frames as RGB PNG files DIR/1.png, DIR/2.png ...
frames() { mkdir -p "$2" && ffmpeg -v error -i "$1" -pix_fmt rgb24 "$2/%d.png"; }

# One second of flames over a picture, the same seven frames also as PNG files and lossless.
capture --for-video-site --from 84 --to 85 site.mp4
capture --size 3840x2160 --from 84 --to 84.1 png/%05d.png
capture --lossless --size 3840x2160 --from 84 --to 84.1 lossless.mp4

info=$(probe site.mp4 codec_type,codec_name,width,height,avg_frame_rate,pix_fmt,nb_frames,bit_rate)
for expected in codec_name=h264 width=3840 height=2160 avg_frame_rate=60/1 pix_fmt=yuv420p nb_frames=61; do
    echo "$info" | grep -qx "$expected" || fail "site.mp4 lacks $expected: $info"
done
if [ -f demo.mp3 ]; then
    echo "$info" | grep -qx "codec_name=aac" || fail "site.mp4 has no AAC: $info"
    # The nominal rate is 320 kb/s; the encoder's measured one lies near it.
    audio=$(ffprobe -v error -select_streams a -show_entries stream=bit_rate -of csv=p=0 site.mp4)
    [ "$audio" -gt 250000 ] || fail "site.mp4's sound is $audio b/s, not about 320 kb/s"
fi
echo "ok: --for-video-site makes 3840x2160 H.264 at 60 fps"

# The decoded frames: blocks uniform, bars black, close to the PNG frames.
frames site.mp4 site
for i in 1 4 7; do
    measured=$("$CHECK" blocks "site/$i.png" 18 32) || fail "site.mp4 frame $i: $measured"
    echo "site.mp4 frame $i: $measured"
done
psnr=$(ffmpeg -nostats -pattern_type glob -i 'png/*.png' -i site/%d.png -lavfi psnr=shortest=1 -f null - 2>&1 |
    sed -n 's/.*PSNR.* average:\([0-9.]*\).*/\1/p')
[ "${psnr%.*}" -ge 40 ] || fail "site.mp4 is only $psnr dB from the PNG frames"
echo "ok: 18x18 blocks within the codec's error, black bars, $psnr dB from the PNG frames"

# Lossless: exactly the PNG frames, blocks exactly uniform.
[ "$(ls png | wc -l)" -eq 7 ] || fail "expected 7 PNG frames: $(ls png)"
info=$(probe lossless.mp4 codec_name,width,height,pix_fmt,nb_frames)
for expected in codec_name=h264 width=3840 height=2160 pix_fmt=gbrp nb_frames=7; do
    echo "$info" | grep -qx "$expected" || fail "lossless.mp4 lacks $expected: $info"
done
"$CHECK" rgba png/*.png >png.rgba
ffmpeg -v error -i lossless.mp4 -f rawvideo -pix_fmt rgba - >lossless.rgba
cmp -s png.rgba lossless.rgba || fail "lossless.mp4 does not decode to the PNG frames"
frames lossless.mp4 lossless
"$CHECK" blocks lossless/4.png 18 0 >/dev/null || fail "lossless.mp4: blocks not exactly uniform"
echo "ok: --lossless decodes to the PNG frames byte for byte"

# FFV1, the lossless codec of .mkv, in a frame of odd size: 2x blocks with bars on all sides.
capture --lossless --no-audio --scale 2 --size 331x251 --fps 10 --from 30 --to 30.3 ffv1.mkv
probe ffv1.mkv codec_name | grep -qx codec_name=ffv1 || fail "ffv1.mkv: $(probe ffv1.mkv codec_name)"
capture --no-audio --scale 2 --size 331x251 --fps 10 --from 30 --to 30.3 small/%03d.png
"$CHECK" rgba small/*.png >small.rgba
ffmpeg -v error -i ffv1.mkv -f rawvideo -pix_fmt rgba - >ffv1.rgba
cmp -s small.rgba ffv1.rgba || fail "ffv1.mkv does not decode to the PNG frames"
"$CHECK" blocks small/300.png 2 0 >/dev/null || fail "331x251 PNG frame: blocks or bars"
echo "ok: --lossless .mkv (FFV1) decodes to the PNG frames byte for byte"
