#!/bin/sh
# vook-capture's videos: a short .mp4 that ffprobe reads as H.264 yuv420p at the right size,
# frame rate and frame count with an AAC stream; the music starts at the first written frame;
# --no-audio or an undecodable demo.mp3 leaves the sound out; .mkv and .webm work; odd file
# names stay file names, and an existing video is replaced only with --force.
# Makes its own short demo.mp3 (one silent second, then a tone), independent of the build's.
# Usage: capture_video.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
. "$(cd "$2" && pwd)/tests/capture_session.sh"
tone_music 440 4 44100 1

# probe FILE ENTRIES: one "key=value" per line for the first video and audio streams.
probe() {
    ffprobe -v error -show_entries "stream=$2" -of default=noprint_wrappers=1 "$1"
}

# 1.5 s at 30 fps starting at 1 s: frames 30..75.
capture --fps 30 --from 1 --to 2.5 v.mp4
info=$(probe v.mp4 codec_type,codec_name,width,height,avg_frame_rate,pix_fmt,nb_frames)
for expected in codec_name=h264 width=640 height=480 avg_frame_rate=30/1 pix_fmt=yuv420p nb_frames=46 \
                codec_type=audio codec_name=aac; do
    echo "$info" | grep -qx "$expected" || fail "v.mp4 lacks $expected: $info"
done
[ ! -e v.mp4.part ] || fail "v.mp4.part left behind"
echo "ok: mp4"

# The music from the first written frame: the tone starts at 1 s of demo.mp3, so a capture
# from 1 s is loud from its start and one from 0 s is silent at its start.
loudness() {
    ffmpeg -v info -nostats -ss 0.1 -t 0.3 -i "$1" -vn -af volumedetect -f null - 2>&1 |
        sed -n 's/.*mean_volume: \(-*[0-9]*\).*/\1/p'
}
capture --fps 30 --from 0 --to 1.5 early.mp4
[ "$(loudness v.mp4)" -gt -20 ] || fail "capture from 1 s does not start with the tone: $(loudness v.mp4) dB"
[ "$(loudness early.mp4)" -lt -60 ] || fail "capture from 0 s is not silent at first: $(loudness early.mp4) dB"
echo "ok: music aligned to the first frame"

capture --no-audio --fps 10 --to 0.5 --scale 1 quiet.mp4
info=$(probe quiet.mp4 codec_type,width,height)
echo "$info" | grep -qx "codec_type=audio" && fail "--no-audio video has sound"
echo "$info" | grep -qx "width=160" || fail "--scale 1 video: $info"
echo "ok: --no-audio"

# A demo.mp3 that is not MP3: a warning, a silent spectrum, a video without sound.
mkdir garbage
head -c 60000 /dev/zero | tr '\0' 'x' >garbage/demo.mp3
(cd garbage && "$CAPTURE" --quiet --fps 10 --to 0.3 --scale 1 g.mp4 >/dev/null 2>err) || fail "garbage demo.mp3: $(cat garbage/err)"
grep -q "demo.mp3: not an MP3 file.*the spectrum stays silent and the video has no sound" garbage/err || fail "garbage demo.mp3: no warning: $(cat garbage/err)"
probe garbage/g.mp4 codec_type | grep -qx "codec_type=audio" && fail "garbage demo.mp3 became a soundtrack"
echo "ok: undecodable demo.mp3"

capture --fps 25 --to 0.4 --scale 2 v.mkv
info=$(probe v.mkv codec_type,codec_name,width,avg_frame_rate)
for expected in codec_name=h264 width=320 avg_frame_rate=25/1 codec_name=aac; do
    echo "$info" | grep -qx "$expected" || fail "v.mkv lacks $expected: $info"
done
capture --fps 25 --to 0.4 --scale 1 v.webm
info=$(probe v.webm codec_type,codec_name,width)
for expected in codec_name=vp9 width=160 codec_name=opus; do
    echo "$info" | grep -qx "$expected" || fail "v.webm lacks $expected: $info"
done
echo "ok: mkv and webm"

capture --fps 10 --to 0.3 --scale 1 -- "-odd name:1.mp4"
[ -s "-odd name:1.mp4" ] || fail "a name with a dash, a space and a colon: $(ls)"
echo "ok: odd file name"

# The same again: refused as it exists, then replaced with --force.
cp -- "-odd name:1.mp4" first.mp4
"$CAPTURE" --quiet --fps 10 --to 0.2 --scale 1 -- "-odd name:1.mp4" >/dev/null 2>err && fail "an existing video was overwritten"
grep -q "exists; add --force" err || fail "existing video: $(cat err)"
cmp -s first.mp4 "./-odd name:1.mp4" || fail "the refused capture changed the existing video"
capture --force --fps 10 --to 0.2 --scale 1 -- "-odd name:1.mp4"
[ "$(ffprobe -v error -show_entries stream=nb_frames -select_streams v -of csv=p=0 -- "file:-odd name:1.mp4")" = 3 ] ||
    fail "--force did not replace the video"
echo "ok: an existing video is kept unless --force"
