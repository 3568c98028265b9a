#!/bin/sh
# Installs every Debian package the build, the run and the tests need.
# Idempotent: only missing packages are fetched; nothing happens when all are present.
set -eu

PACKAGES="
build-essential cmake pkg-config
libsdl1.2-compat-dev libsdl-image1.2-dev libgl-dev
libmpg123-dev libkissfft-dev libsamplerate0-dev
libpng-dev libfreetype-dev fonts-dejavu-core
libgtest-dev libgmock-dev libbenchmark-dev
lame ffmpeg
xvfb xauth libgl1-mesa-dri xdotool x11-apps imagemagick
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "setup: installing$missing" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
