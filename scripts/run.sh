#!/bin/sh
# Installs what is missing, builds, and starts the demo from its run directory.
# Arguments go to the demo (--window, --no-vsync, --help).
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
cd build/run
exec ./vook-demo "$@"
