#!/bin/sh
# The demo as a listener hears it with every core busy: listen.sh for 40 seconds with
# `stress` running a worker per core beside the player. No break in the music, picture and
# sound in step, no click at Escape.
# Usage: listen_loaded.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
exec sh "$(dirname "$0")/listen.sh" "$1" "$2" "$3" --stress 40
