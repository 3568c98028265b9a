#!/bin/sh
# Every container and codec of vook-capture read back as a user would, with plain
# "ffmpeg -i VIDEO -fps_mode auto %05d.png" and nothing else: exactly the frames captured, no
# frame doubled or lost at the start (every stream starts at 0), the lossless ones byte for
# byte the PNG frames of the same options, the others close to them frame by frame; the sound
# in step with the picture (a tone that starts 1 s into demo.mp3 is heard 1 s into the video);
# the title in the metadata.
# Usage: capture_readback.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
. "$(cd "$2" && pwd)/tests/capture_session.sh"
[ -d "$RUN_DIR/media" ] && ln -s "$RUN_DIR/media" media
# One silent second, then a tone: its onset shows where the sound lies against the picture.
tone_music 440 3 44100 1

# The 61 frames from 0 to 2 s at 30 fps, twice the canvas size, as PNG files: what every video
# below must give back.
OPTIONS="--fps 30 --to 2 --scale 2"
# shellcheck disable=SC2086
capture $OPTIONS ref/%05d.png
[ "$(ls ref | wc -l)" -eq 61 ] || fail "expected 61 PNG frames: $(ls ref | wc -l)"
"$CHECK" rgba ref/*.png >ref.rgba

# onset FILE: the time of FILE's first loud sample, where a player puts it: the decoded sound
# placed by its timestamps from 0 on (a decoder that drops the priming starts its output later).
onset() {
    ffmpeg -nostdin -v error -i "$1" -map 0:a -af aresample=async=1:first_pts=0 -ac 1 -ar 48000 -f s16le - 2>/dev/null |
        od -An -v -td2 -w2 | awk '$1 > 3000 || $1 < -3000 { printf "%.4f\n", (NR - 1) / 48000; found = 1; exit }
                                  END { if (!found) print "none" }'
}

# readback NAME LOSSLESS|MIN_PSNR OPTIONS...: captures NAME with the options, decodes it with
# plain ffmpeg and checks it as the header says.
readback() {
    name=$1; want=$2; shift 2
    # shellcheck disable=SC2086
    capture $OPTIONS "$@" "$name"
    starts=$(ffprobe -v error -show_entries stream=codec_type,start_time -of csv=p=0 "$name" | tr '\n' ' ')
    for stream in video audio; do
        echo "$starts" | grep -q "$stream,0.000000 " || fail "$name: the $stream stream does not start at 0: $starts"
    done
    title=$(ffprobe -v error -show_entries format_tags=title -of csv=p=0 "$name")
    [ "$title" = vOOk ] || fail "$name: title '$title'"

    mkdir "dec-$name"
    ffmpeg -nostdin -v error -i "$name" -fps_mode auto "dec-$name/%05d.png" || fail "ffmpeg could not read $name"
    count=$(ls "dec-$name" | wc -l)
    [ "$count" -eq 61 ] || fail "$name: plain ffmpeg gives $count frames, 61 were captured"
    if [ "$want" = lossless ]; then
        "$CHECK" rgba "dec-$name"/*.png >dec.rgba
        cmp -s ref.rgba dec.rgba || fail "$name: the frames differ from the PNG frames"
        quality="byte for byte"
    else
        # The worst frame against the PNG frame of the same time: one frame late or early
        # would be a frame of another picture.
        ffmpeg -nostdin -v error -pattern_type glob -i 'ref/*.png' -i "dec-$name/%05d.png" \
            -lavfi "psnr=stats_file=psnr-$name.log" -f null - || fail "$name: psnr"
        worst=$(sed -n 's/.*psnr_avg:\([0-9.inf]*\).*/\1/p' "psnr-$name.log" | sort -g | head -n 1)
        [ "${worst%.*}" -ge "$want" ] || fail "$name: the worst frame is $worst dB from its PNG frame"
        quality="worst frame $worst dB"
    fi
    heard=$(onset "$name")
    [ "$heard" != none ] || fail "$name: the tone is not heard"
    awk -v t="$heard" 'BEGIN { exit !(t > 0.996 && t < 1.004) }' || fail "$name: the tone starts at $heard s, not 1 s"
    echo "ok: $name: 61 frames, $quality, the tone at $heard s"
}

readback h264.mp4 35
readback h264.mkv 35
readback vp9.webm 30
readback av1.webm 30 --codec av1
readback h265.mkv 35 --codec h265
readback lossless.mp4 lossless --lossless
readback ffv1.mkv lossless --lossless
