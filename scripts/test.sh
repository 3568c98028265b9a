#!/bin/sh
# Installs what is missing, builds (the web site too), and runs every test: unit, OpenGL,
# end-to-end and browser in the normal build (build/); then, in build-asan/ (clang,
# AddressSanitizer + UndefinedBehaviorSanitizer with float-cast-overflow, and libFuzzer's
# coverage), the unit tests in one process per binary, the kept fuzz inputs and a whole run of
# the timeline; in build-tsan/ (ThreadSanitizer) the tests of the threaded code; and last each
# fuzz target for 30 seconds, in build-asan/ too. The trees are the presets of CMakePresets.json.
set -eu
cd "$(dirname "$0")/.."
jobs="$(nproc)"
started=$(date +%s)
times=""

# step NAME: marks the start of a step; the time each took is printed at the end.
step_name=""
step_start=$started
step() {
    now=$(date +%s)
    [ -z "$step_name" ] || times="$times$(printf '%6s s  %s' $((now - step_start)) "$step_name")
"
    step_name=$1
    step_start=$now
    [ -z "$1" ] || echo "== $1"
}

step "build (build/)"
scripts/build.sh --tests
step "web site (build-web/)"
scripts/web.sh

step "tests (build/)"
ctest --preset tests -j "$jobs"

step "unit tests, kept fuzz inputs and a whole run under AddressSanitizer and UBSan (build-asan/)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

step "threaded tests under ThreadSanitizer (build-tsan/)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

step "fuzz targets, 30 s each (build-asan/)"
scripts/fuzz.sh 30
step ""

echo "== all tests passed in $(( $(date +%s) - started )) s:"
printf '%s' "$times"
