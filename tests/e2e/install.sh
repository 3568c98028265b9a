#!/bin/sh
# The installed programs: `cmake --install` into a temporary prefix gives bin/vook-demo and
# bin/vook-capture with their data in share/vook-demo; run from / and from a moved prefix,
# vook-capture writes the same frames as the build tree's vook-capture beside its media/ and
# demo.mp3; a working directory's own media/ and demo.mp3 win, a media/ without the demo's
# pictures does not count; with no data anywhere the message names both places and the
# frames are those of a run without data. The installed programs name themselves vook-demo
# and vook-capture in --help and in their messages. The manual pages name every option of
# --help. `cmake --install --strip` installs them stripped.
# Usage: install.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
BUILD_DIR=$(cd "$3" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ ! -d "$RUN_DIR/media" ]; then
    echo "skipped: this build does not generate the media (DEMO_BUILD_TOOLS=OFF)"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)
prefix="$work/prefix"
cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null || fail "cmake --install"

for f in bin/vook-demo bin/vook-capture share/vook-demo/media/velmora.png share/vook-demo/media/star.png \
    share/applications/vook-demo.desktop share/icons/hicolor/48x48/apps/vook-demo.png \
    share/man/man6/vook-demo.6.gz share/man/man1/vook-capture.1.gz share/doc/vook-demo/copyright; do
    [ -s "$prefix/$f" ] || fail "$f not installed"
done
[ -x "$prefix/bin/vook-capture" ] && [ -x "$prefix/bin/vook-demo" ] || fail "programs not executable"
[ "$(ls "$prefix/share/vook-demo/media" | wc -l)" -eq 21 ] || fail "not 21 pictures installed"
have_music=false
if [ -f "$RUN_DIR/demo.mp3" ]; then
    cmp -s "$RUN_DIR/demo.mp3" "$prefix/share/vook-demo/demo.mp3" || fail "demo.mp3 not installed"
    have_music=true
fi
echo "ok: installed layout"

# Stripped by --strip: no symbol table or debugging sections left (the plain install keeps them).
has_symbols() { readelf -S -W "$1" | grep -qE ' \.(symtab|debug_[a-z_]+) '; }
has_symbols "$prefix/bin/vook-capture" || fail "the plain install has no symbols: the check below would prove nothing"
cmake --install "$BUILD_DIR" --prefix "$work/stripped" --strip >/dev/null || fail "cmake --install --strip"
for program in vook-demo vook-capture; do
    ! has_symbols "$work/stripped/bin/$program" || fail "--strip left symbols in $program"
    "$work/stripped/bin/$program" --help >/dev/null || fail "the stripped $program --help"
done
rm -rf "$work/stripped"
echo "ok: --strip strips the programs"

# Their own names, as installed: the usage lines of --help and the messages.
for program in vook-demo vook-capture; do
    "$prefix/bin/$program" --help >"$work/help" || fail "$program --help"
    head -1 "$work/help" | grep -q "^usage: $program \[" || fail "$program --help starts: $(head -1 "$work/help")"
    grep -q "demo-capture\|usage: demo " "$work/help" && fail "$program --help names another program"
    status=0
    "$prefix/bin/$program" --bogus >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] && grep -q "^$program: " "$work/err" || fail "$program --bogus: status $status: $(cat "$work/err")"
done
echo "ok: the installed programs name themselves"

# reference DIR OUT ARGS...: the build tree's vook-capture, run in DIR.
reference() {
    dir=$1; shift
    (cd "$dir" && "$RUN_DIR/vook-capture" --quiet "$@" >/dev/null 2>&1) || fail "the build tree's vook-capture $* in $dir"
}
# installed PROGRAM DIR ARGS...: an installed vook-capture run in DIR, its messages in $work/err.
installed() {
    program=$1; dir=$2; shift 2
    (cd "$dir" && "$program" --quiet "$@" >/dev/null 2>"$work/err") || fail "$program $* in $dir: $(cat "$work/err")"
}
same() { cmp -s "$1" "$2" || fail "$3"; }

# From /, the command of the README: the metaballs frame at 48 s.
reference "$RUN_DIR" --canvas --from 48 --to 48 "$work/ref48/%05d.png"
installed "$prefix/bin/vook-capture" / --canvas --from 48 --to 48 "$work/inst48/%05d.png"
same "$work/ref48/02880.png" "$work/inst48/02880.png" "the frame at 48 s differs from the build tree's"
[ ! -s "$work/err" ] || fail "messages with the data installed: $(cat "$work/err")"
# Scene 1 draws media/velmora.png; at 112 s scene 8 shakes it by the music's spectrum.
reference "$RUN_DIR" --canvas --fps 1/8 --from 8 --to 8 "$work/ref8/%d.png"
installed "$prefix/bin/vook-capture" / --canvas --fps 1/8 --from 8 --to 8 "$work/inst8/%d.png"
same "$work/ref8/1.png" "$work/inst8/1.png" "the frame at 8 s (a picture) differs from the build tree's"
if $have_music; then
    reference "$RUN_DIR" --canvas --fps 1/112 --from 112 --to 112 "$work/ref112/%d.png"
    reference "$RUN_DIR" --no-audio --canvas --fps 1/112 --from 112 --to 112 "$work/silent112/%d.png"
    installed "$prefix/bin/vook-capture" / --canvas --fps 1/112 --from 112 --to 112 "$work/inst112/%d.png"
    same "$work/ref112/1.png" "$work/inst112/1.png" "the frame at 112 s (the music) differs from the build tree's"
    cmp -s "$work/inst112/1.png" "$work/silent112/1.png" && fail "the installed demo.mp3 did not reach scene 8"
fi
echo "ok: the installed vook-capture runs from /"

# A moved prefix, with a space in its name.
mv "$prefix" "$work/moved prefix"
prefix="$work/moved prefix"
installed "$prefix/bin/vook-capture" / --canvas --fps 1/8 --from 8 --to 8 "$work/moved8/%d.png"
same "$work/ref8/1.png" "$work/moved8/1.png" "the frame at 8 s from a moved prefix"
echo "ok: a moved prefix"

# The working directory's own media/ (another picture as velmora.png) and demo.mp3 (not MP3) win.
mkdir -p "$work/own/media"
cp "$RUN_DIR/media/blue.png" "$work/own/media/velmora.png"
head -c 5000 /dev/zero >"$work/own/demo.mp3"
installed "$prefix/bin/vook-capture" "$work/own" --canvas --fps 1/8 --from 8 --to 8 "$work/own8/%d.png"
grep -q "demo.mp3: not an MP3 file" "$work/err" || fail "the working directory's demo.mp3 was not used: $(cat "$work/err")"
reference "$work/own" --canvas --fps 1/8 --from 8 --to 8 "$work/ownref8/%d.png"
same "$work/ownref8/1.png" "$work/own8/1.png" "the working directory's media/ was not used as the build tree uses it"
cmp -s "$work/own8/1.png" "$work/ref8/1.png" && fail "the working directory's media/velmora.png did not win"
# A media/ without any of the demo's pictures, like a system's /media, does not count.
mkdir -p "$work/mounts/media/usb0"
: >"$work/mounts/media/notes.txt"
installed "$prefix/bin/vook-capture" "$work/mounts" --canvas --fps 1/8 --from 8 --to 8 "$work/mounts8/%d.png"
same "$work/ref8/1.png" "$work/mounts8/1.png" "a media/ without the demo's pictures hid the installed ones"
echo "ok: the working directory's own data wins"

# No data anywhere: the program alone in a prefix. A capture of nothing but the effects is
# refused, naming the places it looked in; asked for with --allow-missing-media it says where
# it looked, then runs as the build tree's vook-capture does without data (a copy of it away
# from its run/, which it would find beside itself).
mkdir -p "$work/bare/bin" "$work/empty" "$work/empty2" "$work/lone"
cp "$prefix/bin/vook-capture" "$work/bare/bin/"
cp "$RUN_DIR/vook-capture" "$work/lone/"
status=0
(cd "$work/empty" && "$work/bare/bin/vook-capture" --quiet --canvas --fps 1/8 --from 8 --to 8 "$work/bare8/%d.png" \
    >/dev/null 2>"$work/err") || status=$?
[ "$status" -eq 2 ] || fail "a capture without any data: status $status: $(cat "$work/err")"
grep -qxF "vook-capture: found neither the demo's pictures (media/) nor its music (demo.mp3) in the working directory ($work/empty), beside the program ($work/bare/bin) or in $work/bare/share/vook-demo; run it where they are, or add --allow-missing-media to capture without them" \
    "$work/err" || fail "refusal without data: $(cat "$work/err")"
[ ! -e "$work/bare8" ] || fail "the refused capture made $work/bare8"
installed "$work/bare/bin/vook-capture" "$work/empty" --allow-missing-media --canvas --fps 1/8 --from 8 --to 8 "$work/bare8/%d.png"
grep -qF "vook-capture: found no media/ with the demo's pictures in the working directory ($work/empty), beside the program ($work/bare/bin) nor in $work/bare/share/vook-demo" \
    "$work/err" || fail "no-media message: $(cat "$work/err")"
grep -qF "found no demo.mp3 in the working directory ($work/empty), beside the program ($work/bare/bin) nor in $work/bare/share/vook-demo" \
    "$work/err" || fail "no-music message: $(cat "$work/err")"
(cd "$work/empty2" && "$work/lone/vook-capture" --quiet --allow-missing-media --canvas --fps 1/8 --from 8 --to 8 \
    "$work/bareref8/%d.png" >/dev/null 2>&1) || fail "the build tree's vook-capture without data"
same "$work/bareref8/1.png" "$work/bare8/1.png" "without data the frame differs from the build tree's without data"
cmp -s "$work/bare8/1.png" "$work/ref8/1.png" && fail "the frame without data shows the pictures"
installed "$work/bare/bin/vook-capture" "$work/empty" --allow-missing-media --no-audio --canvas --fps 1/8 --from 8 --to 8 "$work/bare8b/%d.png"
grep -q "demo.mp3" "$work/err" && fail "--no-audio still looks for demo.mp3: $(cat "$work/err")"
echo "ok: no data anywhere"

# Every option of --help is in the manual page.
check_page() {
    page=$1; shift
    text=$(gzip -dc "$page" | sed 's/\\-/-/g')
    for option in $("$@" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        printf '%s\n' "$text" | grep -q -- "$option" || fail "$(basename "$page") does not mention $option"
    done
}
check_page "$prefix/share/man/man1/vook-capture.1.gz" "$prefix/bin/vook-capture"
check_page "$prefix/share/man/man6/vook-demo.6.gz" "$prefix/bin/vook-demo"
echo "ok: manual pages"
