#!/bin/sh
# The player with and without usable audio, on an X server of its own: a missing or broken
# demo.mp3 says "bar", no audio device says "foo" (caption "FSOUND Error", once, on standard
# error) and one line naming the driver it tried, with no lines of the sound libraries' own
# (ALSA prints several per missing card), and either way the demo runs on silently until Escape
# ends it with status 0. A good demo.mp3 says nothing.
# Usage: sh audio_failure_paths.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
if [ "${4:-}" != "--inside-display" ]; then
    exec sh "$2/tests/with_display.sh" sh "$0" "$1" "$2" "$3" --inside-display
fi
run_dir=$(cd "$1" && pwd)
demo="$run_dir/vook-demo"
[ -x "$demo" ] || { echo "no vook-demo in $run_dir" >&2; exit 1; }
. "$(cd "$2" && pwd)/tests/player_session.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
# A copy of the player away from the build's run/, whose demo.mp3 it would find beside itself:
# each case's directory alone decides what music there is.
mkdir "$work/bin"
cp "$demo" "$work/bin/"
demo="$work/bin/vook-demo"

# Runs the demo in directory $1 with SDL_AUDIODRIVER=$2 (and ALSA's configuration from
# $1/alsa.conf when there is one) until it has shown 2 s of demo time, ends it with Escape.
# Leaves its standard error in $1/err; fails when the demo died early or did not end with
# status 0 (in a subshell, so that one case's failure lets the others run).
run_demo() (
    dir=$1
    driver=$2
    fail() { echo "$*"; kill -9 "$player_pid" 2>/dev/null; exit 1; }
    if [ -e "$dir/alsa.conf" ]; then
        start_player "$dir" env ALSA_CONFIG_PATH="$dir/alsa.conf" SDL_AUDIODRIVER="$driver" "$demo" --window
    else
        start_player "$dir" env SDL_AUDIODRIVER="$driver" "$demo" --window
    fi
    wait_for_demo_time 2
    quit_player
)

failures=0

# Garbage bytes, the same on every run: raw white noise from a seeded generator.
garbage() {
    ffmpeg -loglevel error -f lavfi -i "anoisesrc=d=0.6:c=white:seed=42:r=44100" -f s16le -
}

# check NAME DRIVER EXPECTED [NOTICE]: EXPECTED is the one FSOUND line wanted on stderr ("" for
# none), NOTICE the start of the one line saying why there is no sound.
check() {
    name=$1
    dir="$work/$1"
    driver=$2
    expected=$3
    notice=${4:-}
    if ! run_demo "$dir" "$driver"; then
        echo "FAIL $name: the demo did not run on and end cleanly" >&2
        failures=$((failures + 1))
        return
    fi
    lines=$(grep -c "FSOUND Error" "$dir/err" || true)
    if [ -z "$expected" ]; then
        if [ "$lines" -ne 0 ]; then
            echo "FAIL $name: unexpected audio message:" >&2
            cat "$dir/err" >&2
            failures=$((failures + 1))
            return
        fi
    elif [ "$lines" -ne 1 ] || ! grep -qx "$expected" "$dir/err"; then
        echo "FAIL $name: wanted exactly one \"$expected\", stderr was:" >&2
        cat "$dir/err" >&2
        failures=$((failures + 1))
        return
    fi
    if [ -n "$notice" ] && [ "$(grep -c "^vook-demo: $notice" "$dir/err" || true)" -ne 1 ]; then
        echo "FAIL $name: wanted one line \"vook-demo: $notice...\", stderr was:" >&2
        cat "$dir/err" >&2
        failures=$((failures + 1))
        return
    fi
    if grep -q "^ALSA lib" "$dir/err"; then
        echo "FAIL $name: the sound libraries' own lines reached the terminal:" >&2
        cat "$dir/err" >&2
        failures=$((failures + 1))
        return
    fi
    echo "ok   $name"
}

mkdir "$work/no_mp3"
check no_mp3 dummy "FSOUND Error: bar"

mkdir "$work/no_device"
check no_device no-such-driver "FSOUND Error: foo" 'no sound device: tried the SDL audio driver "no-such-driver"'

# ALSA without any card it knows (an empty configuration): it complains at length on its own.
mkdir "$work/alsa_without_cards"
: > "$work/alsa_without_cards/alsa.conf"
check alsa_without_cards alsa "FSOUND Error: foo" 'no sound device: tried the SDL audio driver "alsa" (.*Unknown PCM'

mkdir "$work/not_mp3"
garbage > "$work/not_mp3/demo.mp3"
check not_mp3 dummy "FSOUND Error: bar"

mkdir "$work/empty_mp3"
: > "$work/empty_mp3/demo.mp3"
check empty_mp3 dummy "FSOUND Error: bar"

mkdir "$work/good_mp3"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -ac 2 "$work/tone.wav"
lame --quiet "$work/tone.wav" "$work/good_mp3/demo.mp3"
check good_mp3 dummy ""

# A file that turns to garbage half-way plays its first half, then silence, without a crash.
mkdir "$work/half_mp3"
size=$(wc -c < "$work/good_mp3/demo.mp3")
head -c $((size / 2)) "$work/good_mp3/demo.mp3" > "$work/half_mp3/demo.mp3"
garbage >> "$work/half_mp3/demo.mp3"
check half_mp3 dummy ""

if [ "$failures" -ne 0 ]; then
    echo "$failures audio case(s) failed" >&2
    exit 1
fi
echo "all audio cases passed"
