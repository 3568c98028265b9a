# Shell functions for end-to-end tests that play the real player on an X server: sourced by
# the scripts in e2e/ (sh has no other way to share them). The player logs every frame it
# shows (DEMO_FRAME_LOG), so a test waits for what it needs, never for a fixed time.
#
#   start_player [--in WORKDIR] DIR PROGRAM [ARGUMENT...]
#                                            runs PROGRAM in DIR, or in WORKDIR (output in
#                                            DIR/out, DIR/err, frames in DIR/frames.log); sets
#                                            player_pid
#   wait_for_demo_time SECONDS [LIMIT]       until a frame of demo time SECONDS or later has
#                                            been shown (at most LIMIT seconds, default 60)
#   wait_for_screenshot FROM TO SHOT CHECK...
#                                            once demo time FROM is on screen, screenshots into
#                                            SHOT until the command CHECK... passes (its output
#                                            in SHOT.check); fails once demo time TO has been
#                                            shown without it, or after 60 s
#   player_memory_kb                         the player's peak resident memory so far
#   quit_player [STATUS]                     Escape to the player's window; it must end within
#                                            10 s with STATUS (default 0)
# A failure calls fail, which the sourcing script defines.

start_player() {
    player_cwd=
    if [ "$1" = --in ]; then player_cwd=$2; shift 2; fi
    player_dir=$1
    shift
    rm -f "$player_dir/frames.log"
    (cd "${player_cwd:-$player_dir}" && DEMO_FRAME_LOG="$player_dir/frames.log" exec "$@" >"$player_dir/out" 2>"$player_dir/err") &
    player_pid=$!
    player_command=$*
}

# The largest demo time of a frame shown so far (-1 before the first).
shown_demo_time() {
    awk 'BEGIN { t = -1 } $1 == "frame" && $3 + 0 > t { t = $3 + 0 } END { print t }' "$player_dir/frames.log" \
        2>/dev/null || echo -1
}

wait_for_demo_time() {
    wanted=$1
    limit=${2:-60}
    deadline=$(( $(date +%s) + limit ))
    while :; do
        kill -0 "$player_pid" 2>/dev/null || fail "$player_command ended early: $(cat "$player_dir/err")"
        if awk -v t="$(shown_demo_time)" -v w="$wanted" 'BEGIN { exit !(t >= w) }'; then
            return 0
        fi
        [ "$(date +%s)" -lt "$deadline" ] ||
            fail "$player_command showed no frame of demo time $wanted within $limit s (last: $(shown_demo_time))"
        sleep 0.1
    done
}

wait_for_screenshot() {
    from=$1; to=$2; shot=$3
    shift 3
    wait_for_demo_time "$from"
    shot_deadline=$(( $(date +%s) + 60 ))
    until import -window root "$shot" && "$@" >"$shot.check" 2>&1; do
        kill -0 "$player_pid" 2>/dev/null || fail "$player_command ended early: $(cat "$player_dir/err")"
        awk -v t="$(shown_demo_time)" -v w="$to" 'BEGIN { exit !(t >= w) }' &&
            fail "$player_command: no screenshot between demo time $from and $to passed $*: $(cat "$shot.check")"
        [ "$(date +%s)" -lt "$shot_deadline" ] ||
            fail "$player_command: no screenshot within 60 s passed $*: $(cat "$shot.check")"
        sleep 0.1
    done
}

player_memory_kb() {
    sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$player_pid/status"
}

quit_player() {
    expected=${1:-0}
    # Focus first, then press and release through XTEST without naming the window: a player
    # that quits on the press may destroy its window before the release, and a release sent to
    # a window that is gone fails and leaves Escape held down in the X server, where the next
    # player on it finds it pressed at its start and quits.
    if ! timeout 20 xdotool search --sync --name vOOk windowfocus --sync >/dev/null; then
        kill -9 "$player_pid" 2>/dev/null || true
        fail "$player_command: no window to press Escape in"
    fi
    xdotool key Escape
    i=0
    while kill -0 "$player_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    if kill -0 "$player_pid" 2>/dev/null; then
        kill -9 "$player_pid"
        fail "$player_command did not end on Escape"
    fi
    status=0; wait "$player_pid" || status=$?
    [ "$status" -eq "$expected" ] || fail "$player_command ended with status $status: $(cat "$player_dir/err")"
}
