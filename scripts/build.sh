#!/bin/sh
# Installs what is missing, configures and builds into build/; the run directory is build/run.
# With --tests it also installs the test packages and builds the tests and benchmarks (the
# "tests" preset); without, a first build leaves them out (the "release" preset) and a later
# one keeps whatever build/ was configured with.
# Usage: scripts/build.sh [--tests]
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" = --tests ]; then
    scripts/setup.sh --tests
    cmake --preset tests >/dev/null
else
    scripts/setup.sh
    if [ -f build/CMakeCache.txt ]; then
        cmake -S . -B build >/dev/null
    else
        cmake --preset release >/dev/null
    fi
fi
cmake --build build -j "$(nproc)"
