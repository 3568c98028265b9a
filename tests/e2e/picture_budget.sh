#!/bin/sh
# Pictures that are small files but large once decoded (tests/png_bomb: 8 KB of PNG for
# 8192x8192 pixels, 256 MB). In every slot of media/: vook-capture starts within the picture
# budget in memory, decoding the first and refusing the other 21 loads for the budget, each
# with a line that names it. As scene 2's sprite strip (as large as the budget leaves room
# for): the scene is rendered within the budget in memory plus a little, and its frame time is
# printed (a figure, not checked). With too little address space to decode one: the refusal
# says so instead of calling it damaged. The player, every slot such a picture, ends on SIGTERM
# and on Escape while it loads.
# Usage: picture_budget.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
DEMO="$RUN_DIR/vook-demo"
CAPTURE="$RUN_DIR/vook-capture"
BOMB="$BUILD_DIR/tests/png_bomb"
# The budget, 2^26 pixels, is 262144 kB of Pixels. Decoding the one picture that fits adds its
# 8-bit form (65536 kB) for a moment; the program itself takes about 20 MB.
BUDGET_KB=262144
PEAK_KB=$((BUDGET_KB + 65536 + 65536))
BUDGET_LINE="more than the 0 left of the budget of 67108864 pixels (256 MB) for all pictures"

fail() { echo "FAIL: $*" >&2; exit 1; }

# media DIR BOMB_FILE NAME...: DIR/media with the demo's pictures, the named ones replaced by
# BOMB_FILE (all of them for the name "all").
media() {
    dir=$1; bomb=$2; shift 2
    mkdir -p "$dir/media"
    cp "$RUN_DIR"/media/*.png "$dir/media/"
    for name in "$@"; do
        if [ "$name" = all ]; then
            for file in "$dir"/media/*.png; do cp "$bomb" "$file"; done
        else
            cp "$bomb" "$dir/media/$name"
        fi
    done
}

# measure DIR COMMAND...: runs COMMAND in DIR under /usr/bin/time (output in DIR/out, DIR/err);
# leaves its peak resident memory in kB in $peak, its seconds in $took, its status in $status.
# A run that takes over 120 s is stopped and fails the caller.
measure() {
    dir=$1; shift
    status=0
    (cd "$dir" && exec /usr/bin/time -f '%M %e' -o time.txt timeout 120 "$@" >out 2>err) || status=$?
    [ "$status" -ne 124 ] || fail "$* in $dir took over 120 s"
    peak=$(cut -d' ' -f1 "$dir/time.txt" | tail -n 1)
    took=$(cut -d' ' -f2 "$dir/time.txt" | tail -n 1)
}

[ -x "$BOMB" ] || fail "no $BOMB"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BOMB" 8192 8192 "$work/bomb.png"

if [ "${4:-}" != "--inside-display" ]; then
    [ -x "$CAPTURE" ] || fail "no vook-capture in $RUN_DIR"

    # Every slot: the first load (slot 0) takes the whole budget, the other 21 are refused
    # from their headers.
    media "$work/all" "$work/bomb.png" all
    measure "$work/all" "$CAPTURE" --bench --to 2 --quiet
    [ "$status" -eq 0 ] || fail "capture with every picture a bomb: status $status: $(cat "$work/all/err")"
    refused=$(grep -c "$BUDGET_LINE; image slot" "$work/all/err" || true)
    [ "$refused" -eq 21 ] || fail "capture with every picture a bomb: $refused budget refusals: $(cat "$work/all/err")"
    grep -qxF "vook-capture: media/blue.png: 8192x8192 pixels, $BUDGET_LINE; image slot 35 stays empty" \
        "$work/all/err" || fail "capture: no refusal of media/blue.png: $(cat "$work/all/err")"
    [ "$peak" -lt "$PEAK_KB" ] || fail "capture with every picture a bomb: peak memory $peak kB"
    echo "ok: vook-capture, every picture a bomb: start and 2 s in $took s, $peak kB, 21 refusals"

    # Scene 2's strip as large as the budget leaves room for beside the other pictures.
    "$BOMB" 8192 8000 "$work/strip.png"
    media "$work/strip" "$work/strip.png" strange_heart.png
    measure "$work/strip" "$CAPTURE" --bench --from 16 --to 32 --no-audio --quiet
    [ "$status" -eq 0 ] || fail "capture with a bomb strip: status $status: $(cat "$work/strip/err")"
    [ ! -s "$work/strip/err" ] || fail "capture with a bomb strip refused something: $(cat "$work/strip/err")"
    [ "$peak" -lt "$PEAK_KB" ] || fail "capture with a bomb strip: peak memory $peak kB"
    echo "ok: vook-capture, scene 2's strip 8192x8000: 32 s in $took s, $peak kB; scene 2:"
    grep -E '^ *2 ' "$work/strip/out" || cat "$work/strip/out"

    # A picture within the budget, but not within 200 MB of address space: said as such.
    media "$work/tight" "$work/strip.png" velmora.png
    (cd "$work/tight" && ulimit -v 200000 && exec "$CAPTURE" --bench --to 0 --no-audio --quiet >out 2>err) ||
        fail "capture under a memory limit: status $?: $(cat "$work/tight/err")"
    grep -qxF "vook-capture: media/velmora.png: not enough memory to decode its 8192x8000 pixels; image slot 5 stays empty" \
        "$work/tight/err" || fail "capture under a memory limit: $(cat "$work/tight/err")"
    echo "ok: vook-capture, too little memory for a picture says so"

    exec sh "$SOURCE_DIR/tests/with_display.sh" sh "$0" "$1" "$2" "$3" --inside-display
fi

[ -x "$DEMO" ] || fail "no vook-demo in $RUN_DIR"
media "$work/player" "$work/bomb.png" all

# stop_while_loading HOW: starts the player, stops it (sigterm, sigint or escape) as soon as its
# window shows, before the pictures are loaded, and polls until it ends (at most 20 s).
stop_while_loading() {
    # A shell starts background jobs with SIGINT ignored; the player gets it as a user's would.
    (cd "$work/player" && SDL_AUDIODRIVER=dummy exec env --default-signal=INT "$DEMO" --window >out 2>err) &
    pid=$!
    timeout 20 xdotool search --sync --name vOOk >/dev/null || fail "player: no window"
    started=$(date +%s%N)
    case $1 in
        sigterm) kill -TERM "$pid" ;;
        sigint) kill -INT "$pid" ;;
        escape) xdotool search --name vOOk key --window %1 Escape ;;
    esac
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 200 ]; do sleep 0.02; i=$((i + 1)); done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
        fail "player, every picture a bomb: no end within 4 s of $1"
    fi
    status=0; wait "$pid" || status=$?
    ms=$((($(date +%s%N) - started) / 1000000))
    [ "$status" -eq 0 ] || fail "player stopped by $1: status $status: $(cat "$work/player/err")"
    refused=$(grep -c "left of the budget" "$work/player/err" || true)
    echo "ok: player, every picture a bomb, $1 while loading: ended after $ms ms ($refused of 21 refusals said)"
}
for how in sigterm sigint escape; do stop_while_loading $how; done
