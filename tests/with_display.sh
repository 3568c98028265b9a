#!/bin/sh
# Runs a command on an X server of its own: Xvfb (640x480x24 unless --size says otherwise) on
# the first free display, which Xvfb picks and reports itself (-displayfd), so any number of
# tests can start servers at the same time without racing for a number. With --wm, openbox
# manages its windows (as a desktop's window manager would); without, there is none. The
# server ends with the command.
# Usage: with_display.sh [--size WxH] [--wm] COMMAND [ARGUMENT...]
set -eu
size=640x480
wm=""
while [ $# -gt 0 ]; do
    case "$1" in
        --size) size=$2; shift 2 ;;
        --wm) wm=1; shift ;;
        *) break ;;
    esac
done
fifo_dir=$(mktemp -d)
wm_pid=""
trap '[ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true; kill "$server" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT INT TERM
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo_dir/display" 2>"$fifo_dir/log" &
server=$!
read -r number <"$fifo_dir/display" || { cat "$fifo_dir/log" >&2; echo "with_display: Xvfb did not start" >&2; exit 1; }
# No session bus on a bare X server: point D-Bus at a socket that is not there, so SDL's D-Bus
# connection fails at once instead of forking an autolaunch of one (a child forked from the
# threaded player once hung it at start-up).
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || export DBUS_SESSION_BUS_ADDRESS="unix:path=$fifo_dir/no-session-bus"
if [ -n "$wm" ]; then
    # openbox with no configuration of the user's; it has taken the screen once the
    # EWMH check window is announced on the root window.
    DISPLAY=":$number" HOME="$fifo_dir" XDG_CONFIG_HOME="$fifo_dir" openbox --sm-disable >"$fifo_dir/wm.log" 2>&1 &
    wm_pid=$!
    i=0
    until DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        i=$((i + 1))
        [ $i -lt 100 ] || { cat "$fifo_dir/wm.log" >&2; echo "with_display: openbox did not start" >&2; exit 1; }
        sleep 0.1
    done
fi
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
