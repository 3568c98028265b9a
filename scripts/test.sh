#!/bin/sh
# Installs what is missing, builds (the web site too), and runs every test: unit, OpenGL,
# end-to-end and browser in the normal build (build/); then, in build-asan/ (clang,
# AddressSanitizer + UndefinedBehaviorSanitizer with float-cast-overflow, and libFuzzer's
# coverage), the unit tests in one process per binary, the kept fuzz inputs and a whole run of
# the timeline; in build-tsan/ (ThreadSanitizer) the tests of the threaded code; and last each
# fuzz target for 30 seconds, in build-asan/ too. The trees are the presets of CMakePresets.json;
# the sanitizer trees build while the tests in build/ run.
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

# The tests in build/ leave much of the machine idle (the listening runs play in real time, the
# browser waits for its pages), so the sanitizer trees and the fuzz targets build meanwhile at
# the lowest priority: they take only what the tests leave. Their output goes to a log, shown
# if they fail; they are stopped if this script ends first.
step "tests (build/), and meanwhile at the lowest priority the sanitizer trees"
mkdir -p build/logs
trees_log=build/logs/sanitizer-trees.log
setsid nice -n 19 sh -c '
    cmake --preset asan >/dev/null && cmake --build --preset asan -j "$1" &&
    cmake --build --preset fuzz -j "$1" &&
    cmake --preset tsan >/dev/null && cmake --build --preset tsan -j "$1"' sh "$jobs" >"$trees_log" 2>&1 &
trees=$!
trap 'kill -- -$trees 2>/dev/null || true' EXIT
ctest --preset tests -j "$jobs"
step "the sanitizer trees' build, what is left of it"
if ! wait "$trees"; then
    tail -n 40 "$trees_log" >&2
    echo "test: building the sanitizer trees failed (the whole output: $trees_log)" >&2
    exit 1
fi
trap - EXIT

step "unit tests, kept fuzz inputs and a whole run under AddressSanitizer and UBSan (build-asan/)"
ctest --preset asan -j "$jobs"

step "threaded tests under ThreadSanitizer (build-tsan/)"
ctest --preset tsan -j "$jobs"

step "fuzz targets, 30 s each (build-asan/)"
scripts/fuzz.sh 30
step ""

echo "== all tests passed in $(( $(date +%s) - started )) s:"
printf '%s' "$times"
