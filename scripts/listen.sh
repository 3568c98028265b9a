#!/bin/sh
# Plays the demo on this desktop as a listener hears it, and prints the listening report: what
# the desktop's sound server plays (the default output's monitor, PulseAudio's or PipeWire's)
# is recorded while the demo runs in a window for SECONDS of demo time (default 130), then set
# against the decoded music and the player's frame log: where the music starts, every break in
# it, its level, picture against sound over the run, the start and the end. Nothing else should
# play meanwhile. Installs what is missing and builds first.
# Usage: scripts/listen.sh [SECONDS] [--full-screen] [--keep DIR]
set -eu
cd "$(dirname "$0")/.."
seconds=130
window=--window
keep=""
while [ $# -gt 0 ]; do
    case "$1" in
        --full-screen) window="" ;;
        --keep) keep="--keep $2"; shift ;;
        [0-9]*) seconds=$1 ;;
        *) echo "usage: $0 [SECONDS] [--full-screen] [--keep DIR]" >&2; exit 2 ;;
    esac
    shift
done
scripts/setup.sh --listen
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target demo media soundtrack music_pcm >/dev/null
if ! pactl info >/dev/null 2>&1; then
    echo "listen: no PulseAudio (or PipeWire-Pulse) server answers here: nothing to record" >&2
    exit 1
fi
# shellcheck disable=SC2086
exec /usr/bin/python3 tools/listen/listen.py build/run build/tools/listen/music_pcm --server current --quit signal \
    --seconds "$seconds" $window $keep
