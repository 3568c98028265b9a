#!/bin/sh
# Installs the Debian packages the demo needs: to build and run it, or with --tests also
# everything the tests use. Idempotent: only missing packages are fetched.
# Usage: scripts/setup.sh [--tests]
set -eu

# Building and running: the toolchain, the libraries, and lame for the soundtrack.
BUILD_PACKAGES="
build-essential cmake pkg-config
libsdl1.2-compat-dev libsdl-image1.2-dev libgl-dev
libmpg123-dev libkissfft-dev libsamplerate0-dev
libpng-dev zlib1g-dev
lame
"

# Testing: unit tests and benchmarks, the X server and tools of the OpenGL and end-to-end
# tests, ffmpeg for the video captures, FreeType and DejaVu for the font generator.
TEST_PACKAGES="
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth libgl1-mesa-dri xdotool x11-apps imagemagick
ffmpeg
libfreetype-dev fonts-dejavu-core
"

packages=$BUILD_PACKAGES
case "${1:-}" in
    --tests) packages="$BUILD_PACKAGES $TEST_PACKAGES" ;;
    "") ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

missing=""
for p in $packages; do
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
