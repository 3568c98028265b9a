#!/bin/sh
# The music in step with the picture after the player's seeks and a pause, recorded from a
# PulseAudio server of the test's own (tests/player_seek_sound.py), on an X server of its own.
# Usage: player_seek_sound.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
exec sh "$2/tests/with_display.sh" /usr/bin/python3 "$2/tests/player_seek_sound.py" "$1" "$2" "$3"
