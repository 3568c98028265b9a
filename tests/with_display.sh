#!/bin/sh
# Runs a command on an X server of its own: Xvfb at 640x480x24 on the first free display,
# which Xvfb picks and reports itself (-displayfd), so any number of tests can start servers
# at the same time without racing for a number. The server ends with the command.
# Usage: with_display.sh COMMAND [ARGUMENT...]
set -eu
fifo_dir=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT INT TERM
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$fifo_dir/display" 2>"$fifo_dir/log" &
server=$!
read -r number <"$fifo_dir/display" || { cat "$fifo_dir/log" >&2; echo "with_display: Xvfb did not start" >&2; exit 1; }
# No session bus on a bare X server: point D-Bus at a socket that is not there, so SDL's D-Bus
# connection fails at once instead of forking an autolaunch of one (a child forked from the
# threaded player once hung it at start-up).
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || export DBUS_SESSION_BUS_ADDRESS="unix:path=$fifo_dir/no-session-bus"
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
