#!/bin/sh
# The demo as a listener hears it with every core busy: listen.sh for 40 seconds with
# `stress` running a worker per core beside the player, the sink idle (suspended) when the
# player starts, as a desktop's is, and the recorder joining only after the player's stream.
# No break in the music, its beginning heard first, picture and sound in step, no click at
# Escape.
# Usage: listen_loaded.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
exec sh "$(dirname "$0")/listen.sh" "$1" "$2" "$3" --seconds 40 --stress --idle
