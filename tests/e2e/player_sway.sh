#!/bin/sh
# The player under a tiling Wayland compositor: sway with its headless output at 1024x768 tiles
# the window over the whole output at once, and the picture must follow in whole blocks (6x,
# 960x720 centred), showing the second scene's backdrop, as a native Wayland client and
# through XWayland. sway refuses to run as root, so as root this runs as nobody (skipped when
# nobody cannot read the programs).
# Usage: player_sway.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
DEMO="$RUN_DIR/vook-demo"
CHECK="$BUILD_DIR/tests/screenshot_check"

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v sway >/dev/null && command -v grim >/dev/null || { echo "skipped: no sway or grim"; exit 0; }

if [ "${4:-}" != "--as-user" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    chmod 755 "$work"
    mkdir -p "$work/media"
    # A pixel checker of two reds on the left and two greens on the right, as in player.sh.
    convert \( -size 2x2 xc:red -fill '#800000' -draw 'point 0,0' -draw 'point 1,1' -write mpr:r +delete \) \
            \( -size 2x2 xc:lime -fill '#008000' -draw 'point 0,0' -draw 'point 1,1' -write mpr:g +delete \) \
            \( -size 80x120 tile:mpr:r \) \( -size 80x120 tile:mpr:g \) +append +repage \
            "PNG24:$work/media/velmora.png"
    chmod -R a+rX "$work/media"
    if [ "$(id -u)" -ne 0 ]; then
        exec sh "$0" "$1" "$2" "$3" --as-user "$work"
    fi
    if ! setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c "test -x '$DEMO' && test -x '$CHECK' && test -r '$0'"; then
        echo "skipped: nobody cannot run $DEMO (sway refuses root)"
        exit 0
    fi
    mkdir "$work/run" && chown nobody:nogroup "$work/run"
    status=0
    setpriv --reuid=nobody --regid=nogroup --clear-groups env -u DBUS_SESSION_BUS_ADDRESS HOME="$work/run" \
        sh "$0" "$1" "$2" "$3" --as-user "$work" || status=$?
    exit "$status"
fi

work=$5
runtime=$(mktemp -d "${work}/run/runtime.XXXXXX" 2>/dev/null || mktemp -d)
chmod 700 "$runtime"
cat >"$runtime/config" <<'CONFIG'
output HEADLESS-1 resolution 1024x768
default_border none
default_floating_border none
CONFIG
export XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
unset WAYLAND_DISPLAY DISPLAY
sway -c "$runtime/config" >"$runtime/sway.log" 2>&1 &
sway_pid=$!
trap 'kill "$sway_pid" 2>/dev/null || true' EXIT
i=0
until socket=$(ls "$runtime" | grep '^wayland-[0-9]*$' | head -n 1) && [ -n "$socket" ]; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "sway did not start: $(tail -n 5 "$runtime/sway.log")"
    sleep 0.1
done
export WAYLAND_DISPLAY="$socket"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/no-session-bus"

# play WHAT ENV...: the player tiled by sway; screenshots of the output until one passes.
play() {
    what=$1; shift
    (cd "$work" && env "$@" SDL_AUDIODRIVER=dummy DEMO_FRAME_LOG="$runtime/frames" "$DEMO" --window --start 8.5 \
        >"$runtime/out" 2>&1) &
    player=$!
    deadline=$(( $(date +%s) + 30 ))
    until grim "$runtime/shot.png" 2>/dev/null && "$CHECK" "$runtime/shot.png" --backdrop --size 1024x768 --scale 6 \
            >"$runtime/check" 2>&1; do
        kill -0 "$player" 2>/dev/null || fail "$what: the player ended early: $(cat "$runtime/out")"
        [ "$(date +%s)" -lt "$deadline" ] || { kill "$player"; fail "$what: $(cat "$runtime/check")"; }
        sleep 0.2
    done
    kill -TERM "$player"
    status=0; wait "$player" || status=$?
    [ "$status" -eq 0 ] || fail "$what: the player ended with status $status: $(cat "$runtime/out")"
    echo "ok: sway, $what: $(cat "$runtime/check")"
}
play "Wayland" SDL_VIDEODRIVER=wayland
# XWayland: sway gives the programs it starts the X display it opened.
SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1)
export SWAYSOCK
swaymsg exec "echo \$DISPLAY > '$runtime/display'" >/dev/null 2>&1 || true
i=0
while [ ! -s "$runtime/display" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
xdisplay=$(cat "$runtime/display" 2>/dev/null || true)
if [ -n "$xdisplay" ]; then
    play "XWayland" SDL_VIDEODRIVER=x11 DISPLAY="$xdisplay"
else
    echo "note: sway gave no X display: XWayland not tried"
fi
