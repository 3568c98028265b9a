#!/bin/sh
# Mesa's llvmpipe (the software OpenGL of machines without a GPU driver, and of every test here)
# has a race between its rasterizer threads and the thread that draws: a fence can be freed
# while the thread completing it still holds its mutex (Mesa 22.3.6). tests/tools/
# llvmpipe_widen.c widens that window (LD_PRELOAD); with it, a player drawing through
# llvmpipe's threads died in every run within 22 s. The player asks llvmpipe to draw on its
# own thread (LP_NUM_THREADS=0) unless the user chose otherwise: here it must draw with the
# shim loaded, run no llvmpipe thread, and end on Escape with status 0.
# Usage: llvmpipe_race.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
DEMO="$RUN_DIR/vook-demo"
SHIM="$BUILD_DIR/tests/libllvmpipe_widen.so"

fail() { echo "FAIL: $*" >&2; exit 1; }
. "$SOURCE_DIR/tests/player_session.sh"

[ -f "$SHIM" ] || fail "no $SHIM"
if [ "${4:-}" != "--inside-display" ]; then
    exec sh "$SOURCE_DIR/tests/with_display.sh" sh "$0" "$1" "$2" "$3" --inside-display
fi
work=$(mktemp -d)
trap 'kill -9 "$player_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

start_player --in "$RUN_DIR" "$work" env -u LP_NUM_THREADS WIDEN_US=20000 LD_PRELOAD="$SHIM" \
    SDL_AUDIODRIVER=dummy "$DEMO" --window --no-vsync
wait_for_demo_time 1
grep -q llvmpipe_widen "/proc/$player_pid/maps" || fail "the shim is not loaded"
grep -q "llvmpipe" "/proc/$player_pid/maps" || grep -q "swrast" "/proc/$player_pid/maps" ||
    echo "note: no llvmpipe in the player's maps (another OpenGL driver draws here)"
threads=$(cat /proc/"$player_pid"/task/*/comm 2>/dev/null | grep -c '^llvmpipe-' || true)
[ "$threads" -eq 0 ] || fail "the player runs $threads llvmpipe threads"
wait_for_demo_time 6
quit_player
echo "ok: 6 s through llvmpipe with the race widened, no llvmpipe thread, status 0"
