#!/bin/sh
# The demo as a listener hears it through PipeWire, as today's desktops have it: listen.sh with
# a PipeWire of the test's own (with WirePlumber and PipeWire's PulseAudio service, on a
# session bus of its own, a null sink suspended while idle), 25 seconds at 48 kHz (the desktop
# default: the sound is resampled on the way) through SDL's pipewire driver at rest, starting
# on the idle sink with the recorder joining after the player (listen_pipewire_loaded.sh plays
# the other driver with every core busy). No break, the music's beginning heard first, picture
# and sound in step, the stream named after the program, no click at Escape.
# Usage: listen_pipewire.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
exec sh "$(dirname "$0")/listen.sh" "$1" "$2" "$3" --seconds 25 --until 24 --idle --server pipewire --rate 48000 \
    --driver pipewire
