#!/bin/sh
# Installs what is missing, configures and builds into build/; the run directory is build/run.
# With --tests it also installs the test packages and builds the tests and benchmarks (the
# "tests" preset); without, a first build leaves them out (the "release" preset) and a later
# one keeps the preset build/ was configured with.
# Usage: scripts/build.sh [--tests]
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" = --tests ]; then
    scripts/setup.sh --tests
    preset=tests
else
    scripts/setup.sh
    # A tree configured with the tests keeps them.
    if grep -qs '^DEMO_BUILD_TESTS:BOOL=ON$' build/CMakeCache.txt; then
        preset=tests
    else
        preset=release
    fi
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
