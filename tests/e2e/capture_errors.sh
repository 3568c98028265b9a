#!/bin/sh
# vook-capture's failures: every bad argument gets a one-line message and status 2 before any
# rendering; a capture that finds neither the demo's pictures nor its music is refused, naming
# the places it looked in, unless --allow-missing-media; an unwritable output is refused up
# front (a missing folder of a video or a single file too, as ffmpeg refuses it; only a frame
# pattern's own folder is made), and so is an existing one unless --force (-y) is given; a
# write error or a failed encode during the run exits 1 naming the file and leaves no
# finished-looking file; no ffmpeg on PATH fails cleanly for a video.
# Usage: capture_errors.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
. "$(cd "$2" && pwd)/tests/capture_session.sh"

# expect STATUS TEXT ARGS...: runs the capture, checks the status and that stderr is one line
# holding TEXT (besides the notes that this directory has no media/ and no demo.mp3).
expect() {
    want=$1; text=$2; shift 2
    status=0
    "$CAPTURE" --quiet "$@" >out 2>err || status=$?
    [ "$status" -eq "$want" ] || fail "'$*': status $status, expected $want; stderr: $(cat err)"
    grep -qF -- "$text" err || fail "'$*': message lacks '$text': $(cat err)"
    [ "$(grep -vc '^vook-capture: found no ' err)" -eq 1 ] || fail "'$*': expected one line on stderr, got: $(cat err)"
}

expect 2 "unknown option '--bogus'; try --help" --bogus a.png
expect 2 "--fps: '0' is not a positive frame rate" --fps 0 f%d.png
expect 2 "--fps: '-25'" --fps -25 f%d.png
expect 2 "--fps: 'fast'" --fps fast f%d.png
expect 2 "--fps needs a value" f%d.png --fps
expect 2 "--from 10 is after --to 5" --from 10 --to 5 f%d.png
expect 2 "--to: 'soon' is not a time" --to soon f%d.png
expect 2 "--scale: '0'" --scale 0 f%d.png
expect 2 "no OUTPUT given"
expect 2 "OUTPUT 'frames.png': no conversion" frames.png
expect 2 "OUTPUT '%d_%d.png': more than one" %d_%d.png
expect 2 "'%s' is not an integer conversion" %s.png
expect 2 "must end in .png" out.gif
expect 2 "--canvas writes RGBA PNG frames, not a video" --canvas a.mp4
expect 2 "no frame time k / 60 falls between --from 0.001 and --to 0.002" --from 0.001 --to 0.002 f%d.png
expect 2 "--from 200 is after the end of the timeline, which is 128 s long" --from 200 --to 210 f%d.png
expect 2 "OUTPUT 'frame.png': no conversion for the frame number, and 7681 frames" frame.png
expect 2 "--codec: 'mpeg2' is not one of h264, h265, vp9, av1, ffv1" --codec mpeg2 a.mkv
ls | grep -q '\.png' && fail "a refused command line wrote files"

# Unwritable outputs are refused before rendering: a path through a plain file, and /proc.
echo text >plain
expect 2 "cannot create directory 'plain'" plain/f%d.png
expect 2 "cannot write '/proc/" /proc/f%d.png
mkdir frame0.png
expect 2 "cannot write 'frame0.png': it is a directory" --to 0 frame%d.png
rmdir frame0.png
echo "ok: bad arguments and unwritable outputs"

# Missing folders: a video's or a single frame's is refused and not made; a frame pattern's own
# folder is made, but not the folders above it.
expect 2 "cannot write '$work/nothere/dir/x.mp4': No such file or directory" "$work/nothere/dir/x.mp4"
expect 2 "cannot write '$work/nothere/one.png': No such file or directory" --to 0 "$work/nothere/one.png"
expect 2 "cannot create directory '$work/nothere/dir': the folder '$work/nothere' does not exist" \
    --to 0 "$work/nothere/dir/%d.png"
[ ! -e "$work/nothere" ] || fail "a refused capture made $work/nothere"
"$CAPTURE" --quiet --to 0 "$work/made/%d.png" >out 2>err || fail "a frame pattern's folder: $(cat err)"
[ -f "$work/made/0.png" ] || fail "a frame pattern's folder was not made: $(ls "$work")"
echo "ok: missing folders"

# From the repository root, as a user trying the README's command: the build tree's program
# finds the pictures and the music beside itself; a program without any (a copy alone in a
# folder) refuses to capture nothing but the effects, whatever it was asked to make, and goes
# on when --allow-missing-media says so.
(cd "$SOURCE_DIR" && "$CAPTURE" --quiet --from 10 --to 10 "$work/root10.png" >"$work/out" 2>"$work/err") ||
    fail "from the repository root: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "from the repository root: $(cat "$work/err")"
mkdir lone
cp "$CAPTURE" lone/
where="the working directory ($SOURCE_DIR), beside the program ($work/lone) or in $work/share/vook-demo"
for args in "--from 10 --to 10 $work/lone10.png" "--to 1 $work/lone.mp4" "--bench --to 1" "--no-audio --digest --to 1"; do
    status=0
    # shellcheck disable=SC2086
    (cd "$SOURCE_DIR" && "$work/lone/vook-capture" --quiet $args >"$work/out" 2>"$work/err") || status=$?
    [ "$status" -eq 2 ] || fail "no data, $args: status $status: $(cat "$work/err")"
    case $args in
        --no-audio*) what="found none of the demo's pictures (media/)" ;;
        *) what="found neither the demo's pictures (media/) nor its music (demo.mp3)" ;;
    esac
    grep -qxF "vook-capture: $what in $where; run it where they are, or add --allow-missing-media to capture without them" \
        "$work/err" || fail "no data, $args: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "no data, $args: rendered: $(cat "$work/out")"
done
ls "$work" | grep -q "^lone1" && fail "a capture without data wrote: $(ls "$work")"
(cd "$SOURCE_DIR" && "$work/lone/vook-capture" --quiet --allow-missing-media --from 10 --to 10 "$work/lone10.png" \
    >"$work/out" 2>"$work/err") || fail "--allow-missing-media: $(cat "$work/err")"
[ -f "$work/lone10.png" ] && grep -q "found no demo.mp3 in the working directory" "$work/err" ||
    fail "--allow-missing-media: $(cat "$work/err")"
echo "ok: no data refused unless --allow-missing-media"

# An existing output is kept unless --force or -y: a video, and any frame of a PNG capture.
echo old >kept.mp4
expect 2 "'kept.mp4' exists; add --force (or -y) to overwrite it" --to 0 kept.mp4
mkdir old
echo old >old/0002.png
expect 2 "'old/0002.png' exists; add --force (or -y) to overwrite it and the other frames" --fps 10 --to 0.3 old/%04d.png
[ "$(cat kept.mp4)" = old ] && [ "$(cat old/0002.png)" = old ] && [ ! -e old/0000.png ] || fail "a refused capture wrote"
"$CAPTURE" --quiet -y --fps 10 --to 0.3 old/%04d.png >out 2>err || fail "-y: $(cat err)"
[ "$(ls old | tr '\n' ' ')" = "0000.png 0001.png 0002.png 0003.png " ] || fail "-y: $(ls old)"
[ "$(cat old/0002.png)" != old ] || fail "-y kept the old frame"
echo "ok: existing outputs"

# A frame that cannot be written mid-run: frame 3's name is taken by a directory (--force, as
# without it the name is refused up front for being taken).
mkdir -p run/003.png
expect 1 "run/003.png" --force --fps 10 --to 0.5 run/%03d.png
[ -f run/002.png ] || fail "frames before the failure are missing"
[ ! -e run/004.png ] || fail "the capture went on after a write error"
ls run | grep -q part && fail "a partial frame was left behind: $(ls run)"
echo "ok: write error mid-run"

# Video without ffmpeg on PATH: a clear message, status 1, nothing written.
mkdir empty-path
status=0
PATH="$work/empty-path" "$CAPTURE" --quiet --to 0.1 video.mp4 >out 2>err || status=$?
[ "$status" -eq 1 ] || fail "no ffmpeg: status $status, expected 1: $(cat err)"
grep -q "ffmpeg was not found on PATH" err || fail "no ffmpeg: message: $(cat err)"
ls | grep -q video && fail "no ffmpeg: something was written: $(ls)"
echo "ok: no ffmpeg"

# An encoder that fails, and one that exits 0 without writing: both are failures.
mkdir fake
printf '#!/bin/sh\ncat >/dev/null\necho "fake encoder: broken" >&2\nexit 3\n' >fake/ffmpeg
chmod +x fake/ffmpeg
status=0
PATH="$work/fake:$PATH" "$CAPTURE" --quiet --to 0.1 video.mp4 >out 2>err || status=$?
[ "$status" -eq 1 ] || fail "failing encoder: status $status: $(cat err)"
grep -q "video.mp4" err || fail "failing encoder: the file is not named: $(cat err)"
grep -q "exit status 3" err || fail "failing encoder: the status is not given: $(cat err)"
ls | grep -q video && fail "failing encoder: something was left: $(ls)"

printf '#!/bin/sh\ncat >/dev/null\nexit 0\n' >fake/ffmpeg
status=0
PATH="$work/fake:$PATH" "$CAPTURE" --quiet --to 0.1 video.mp4 >out 2>err || status=$?
[ "$status" -eq 1 ] || fail "silent encoder: status $status: $(cat err)"
ls | grep -q video && fail "silent encoder: something was left: $(ls)"

printf '#!/bin/sh\nexit 0\n' >fake/ffmpeg
status=0
PATH="$work/fake:$PATH" "$CAPTURE" --quiet --to 1 video.mp4 >out 2>err || status=$?
[ "$status" -eq 1 ] || fail "encoder that reads nothing: status $status: $(cat err)"
grep -q "ffmpeg stopped taking frames" err || fail "encoder that reads nothing: $(cat err)"
ls | grep -q video && fail "encoder that reads nothing: something was left: $(ls)"
echo "ok: failing encoders"
