#!/bin/sh
# Interrupting a video capture with music: SIGINT or SIGTERM (and SIGHUP, a closed terminal),
# sent to vook-capture alone or to its whole process group as a terminal's Ctrl-C is, ends it
# within a second with status 130, 143 (129) and "interrupted at frame N; unfinished output
# removed"; no partial file is left and no ffmpeg survives in the process table. SIGKILL,
# which cannot be caught, still takes ffmpeg with it. The time from the signal to the exit is
# printed per row; the check allows 5 s for a busy machine.
# Usage: capture_interrupt.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
. "$(cd "$2" && pwd)/tests/capture_session.sh"
AT_EXIT='[ -n "${pid:-}" ] && kill -9 "-$pid" 2>/dev/null || true'

# 40 s of music: ffmpeg would encode all of it if it were let finish the output.
tone_music 220 40 8000 0 -b 16

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# encoders: the processes whose command line names this run's output (ffmpeg's argument).
encoders() { ps -eo pid=,stat=,args= | grep -F "$work/out.mp4.part" | grep -v grep || true; }

# interrupt SIGNAL TARGET STATUS: TARGET is "program" or "group".
interrupt() {
    signal=$1; target=$2; want=$3
    rm -f out.mp4 out.mp4.part
    # A session of its own makes the capture a process group leader, as a shell's job is.
    setsid "$CAPTURE" --to 30 "$work/out.mp4" >out 2>err &
    pid=$!
    i=0
    until [ -e out.mp4.part ] && [ -n "$(encoders)" ]; do
        [ $i -lt 300 ] || fail "$signal/$target: the capture never started encoding: $(cat err)"
        kill -0 "$pid" 2>/dev/null || fail "$signal/$target: the capture ended early: $(cat err)"
        sleep 0.1
        i=$((i + 1))
    done
    start=$(now_ms)
    if [ "$target" = group ]; then kill "-$signal" "-$pid"; else kill "-$signal" "$pid"; fi
    i=0
    while kill -0 "$pid" 2>/dev/null; do
        [ $i -lt 500 ] || fail "$signal/$target: still running 5 s after the signal"
        sleep 0.01
        i=$((i + 1))
    done
    took=$(($(now_ms) - start))
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq "$want" ] || fail "$signal/$target: status $status, expected $want: $(cat err)"
    i=0
    while [ -n "$(encoders)" ]; do
        [ $i -lt 200 ] || fail "$signal/$target: ffmpeg is still running: $(encoders)"
        sleep 0.01
        i=$((i + 1))
    done
    if [ "$signal" != KILL ]; then
        grep -q "interrupted at frame [0-9]*; unfinished output removed" err || fail "$signal/$target: $(cat err)"
        [ ! -e out.mp4 ] && [ ! -e out.mp4.part ] || fail "$signal/$target: left $(ls)"
    fi
    echo "ok: SIG$signal to the $target: status $status after $took ms, no ffmpeg left"
}

interrupt INT program 130
interrupt INT group 130
interrupt TERM program 143
interrupt TERM group 143
interrupt HUP program 129
interrupt KILL program 137
