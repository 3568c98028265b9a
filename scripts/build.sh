#!/bin/sh
# Installs what is missing, configures and builds into build/; the run directory is build/run.
# With --tests it also installs the test packages and builds the tests and benchmarks; without,
# a first build leaves them out (a later one keeps whatever build/ was configured with).
# Usage: scripts/build.sh [--tests]
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" = --tests ]; then
    scripts/setup.sh --tests
    options="-DDEMO_BUILD_TESTS=ON -DDEMO_BUILD_BENCH=ON"
else
    scripts/setup.sh
    options=""
    [ -f build/CMakeCache.txt ] || options="-DDEMO_BUILD_TESTS=OFF -DDEMO_BUILD_BENCH=OFF"
fi
# shellcheck disable=SC2086
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $options >/dev/null
cmake --build build -j "$(nproc)"
