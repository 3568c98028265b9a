#!/bin/sh
# The demo as a listener hears it through PipeWire, as today's desktops have it: listen.sh with
# a PipeWire of the test's own (with WirePlumber and PipeWire's PulseAudio service, on a
# session bus of its own, a null sink suspended while idle), 25 seconds each: at 48 kHz (the
# desktop default: the sound is resampled on the way) through SDL's pipewire driver at rest,
# and at 44.1 kHz through SDL's pulseaudio driver with every core busy. Both start on the idle
# sink with the recorder joining after the player. No break, the music's beginning heard
# first, picture and sound in step, the stream named after the program, no click at Escape.
# Usage: listen_pipewire.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
here=$(dirname "$0")
sh "$here/listen.sh" "$1" "$2" "$3" --seconds 25 --until 24 --idle --server pipewire --rate 48000 --driver pipewire
exec sh "$here/listen.sh" "$1" "$2" "$3" --seconds 25 --until 24 --idle --server pipewire --rate 44100 \
    --driver pulseaudio --stress
