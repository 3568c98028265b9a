#!/bin/sh
# The player left running well past the end of the demo, drawing as fast as it can: with the
# real media and music under Xvfb, --no-vsync, for 165 s, its resident memory sampled every
# second. From 145 s on (the last scene ends at demo time 128 s and the music at 130 s, after
# up to a few seconds of loading on a busy machine) the memory must stay flat, and Escape must
# still end it with status 0.
# Usage: soak.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
DEMO="$RUN_DIR/demo"
RUN_SECONDS=165
FLAT_FROM=145
# Allowed change of the resident memory over the flat stretch, kB.
FLAT_KB=1024

fail() { echo "FAIL: $*" >&2; exit 1; }

# True while process $1 runs (a process that ended but was not waited for does not count).
alive() { [ -r "/proc/$1/status" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }

if [ "${4:-}" != "--inside-display" ]; then
    [ -x "$DEMO" ] || fail "no demo in $RUN_DIR"
    [ -d "$RUN_DIR/media" ] && [ -s "$RUN_DIR/demo.mp3" ] || fail "no media/ or demo.mp3 in $RUN_DIR"
    # A display number of its own, far below where automatic choices start (99), so the long
    # run holds no lock and goes on beside the tests that share X servers.
    for n in 71 72 73 74 75 76 77 78 79; do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            exec xvfb-run -n "$n" -s "-screen 0 640x480x24" sh "$0" "$1" "$2" "$3" --inside-display
        fi
    done
    fail "no free display number among 71..79"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$RUN_DIR" && SDL_AUDIODRIVER=dummy exec "$DEMO" --window --no-vsync >"$work/out" 2>"$work/err") &
pid=$!
started=$(date +%s)
second=0
while [ "$second" -lt "$RUN_SECONDS" ]; do
    sleep 1
    second=$(($(date +%s) - started))
    alive "$pid" || fail "the demo ended after $second s: $(cat "$work/err")"
    rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status")
    echo "$second $rss" >>"$work/rss"
done

# The curve in a few numbers, then the flat stretch.
curve=""
for at in 5 30 60 90 120 128 135 145 155 $RUN_SECONDS; do
    value=$(awk -v at="$at" '$1 >= at { print $2; exit }' "$work/rss")
    curve="$curve ${at}s=${value:-?}"
done
echo "resident memory (kB):$curve"
range=$(awk -v from="$FLAT_FROM" '$1 >= from { if (n++ == 0 || $2 < lo) lo = $2; if ($2 > hi) hi = $2 }
                                   END { print n, lo, hi }' "$work/rss")
set -- $range
[ "$1" -ge 10 ] || fail "only $1 samples after ${FLAT_FROM} s"
[ $(($3 - $2)) -le "$FLAT_KB" ] || fail "memory moved by $(($3 - $2)) kB after the last scene ($2 to $3 kB)"
echo "ok: flat after the last scene: $2 to $3 kB over $1 samples"

timeout 20 xdotool search --sync --name vOOk windowfocus --sync key Escape || echo "xdotool failed"
i=0
while alive "$pid" && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if alive "$pid"; then
    kill -9 "$pid"
    fail "Escape did not end the demo after the soak"
fi
status=0; wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the demo ended with status $status: $(cat "$work/err")"
echo "ok: Escape ended it with status 0"
