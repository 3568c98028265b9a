#!/bin/sh
# listen_pipewire.sh's PipeWire, at 44.1 kHz through SDL's pulseaudio driver, with a `stress`
# worker on every core beside the player: 25 seconds from the idle sink, the recorder joining
# after the player. No break, the music's beginning heard first, picture and sound in step, the
# stream named after the program, no click at Escape.
# Usage: listen_pipewire_loaded.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
exec sh "$(dirname "$0")/listen.sh" "$1" "$2" "$3" --seconds 25 --until 24 --idle --server pipewire --rate 44100 \
    --driver pulseaudio --stress
