#!/bin/sh
# The whole demo as a listener hears it, at rest, which is also the soak: the real player with
# the real media and music under Xvfb, playing to a PulseAudio server of the test's own with a
# null sink whose monitor is recorded throughout (tools/listen/listen.py). Stopped with SIGSTOP
# for one second at 60 s, ended with Escape at 140 s. It must keep the music whole (no break
# up to 128 s but the stop's own and those of the 4 s after it), picture and sound in step
# (but in those 4 s), silence once the screen is black,
# no click at Escape (status 0), and its resident memory, sampled four times a second, flat on
# the black screen after the last scene.
# Usage: listen.sh RUN_DIR SOURCE_DIR BUILD_DIR [LISTEN_OPTIONS...] (listen.py's options instead
# of the whole run's)
set -eu
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_DIR=$(cd "$3" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$RUN_DIR/vook-demo" ] || fail "no vook-demo in $RUN_DIR"
[ -d "$RUN_DIR/media" ] && [ -s "$RUN_DIR/demo.mp3" ] || fail "no media/ or demo.mp3 in $RUN_DIR"
shift 3
for tool in pulseaudio pipewire pipewire-pulse wireplumber dbus-daemon pactl parec stress xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh --tests installs it)"
done
/usr/bin/python3 -c "import numpy" 2>/dev/null || fail "python3-numpy is missing (scripts/setup.sh --tests installs it)"

if [ $# -gt 0 ]; then
    options="$*"
else
    # After the stop the player measures anew when the device plays: over as many of its
    # buffers as it measured the device over before (about 3 s), and may move the music by a
    # few milliseconds of silence as it finds the device's earliest answers again.
    options="--seconds 140 --stop-at 60 --settle 4 --memory"
fi

# shellcheck disable=SC2086
exec sh "$SOURCE_DIR/tests/with_display.sh" /usr/bin/python3 "$SOURCE_DIR/tools/listen/listen.py" \
    "$RUN_DIR" "$BUILD_DIR/tools/listen/music_pcm" --window --check $options
