#!/bin/sh
# Installs what is missing, builds (the web site and the Windows programs too), and runs every
# test: unit, OpenGL, end-to-end, listening and browser in the normal build (build/); the
# Windows programs under Wine in build-win/ (mingw-w64, libraries from Debian's sources, and
# the release zip); in build-asan/ (clang,
# AddressSanitizer + UndefinedBehaviorSanitizer with float-cast-overflow, and libFuzzer's
# coverage) the unit tests in one process per binary, the kept fuzz inputs and a whole run of
# the timeline; in build-tsan/ (ThreadSanitizer) the tests of the threaded code; and each fuzz
# target for 30 seconds, in build-asan/ too. The trees are the presets of CMakePresets.json.
#
# Every tree is built first. The listening runs then play with nothing else on the machine
# (they judge every millisecond of the sound): those at rest side by side, those that bring a
# load of their own one at a time. Everything else runs afterwards side by side: the other
# tests of build/ in the foreground, the sanitizer trees' tests and the fuzz targets in the
# background, their output in build/logs/ and printed when they end.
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
step "sanitizer trees (build-asan/ with the fuzz targets, build-tsan/)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
cmake --build --preset fuzz -j "$jobs"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
step "Windows tree (build-win/, with the release zip)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
cmake --build build-win --target windows_zip

step "listening runs (build/, build-win/)"
# The runs at rest (label at_rest) share the machine with nothing but each other: the whole
# timeline in the native player, and beside it the other runs at rest one after the other, the
# Windows player's last, each on a sound server and a display of its own (a player takes a few
# per cent of a core, Wine's start much more). The whole run stops its player for a second at
# 60 s and judges how it comes back, so the others start once that is behind it. The runs that
# bring a load of their own (stress, browsers) then play one at a time, alone.
logs=build/logs
mkdir -p "$logs"
# (Two ctest runs in build/ at once: each prints a failing test's output into its own log here,
# since build/Testing/Temporary/LastTest.log then holds only one of them.)
ctest --preset tests -R '^e2e_listen$' --output-on-failure >"$logs/listen-whole.log" 2>&1 &
whole=$!
beside=0
sleep 75
{ ctest --preset tests -L at_rest -E '^e2e_listen$' --output-on-failure &&
    ctest --preset windows -L at_rest --output-on-failure; } >"$logs/listen-beside.log" 2>&1 || beside=1
whole_status=0
wait "$whole" || whole_status=1
cat "$logs/listen-whole.log" "$logs/listen-beside.log"
[ "$whole_status" -eq 0 ] && [ "$beside" -eq 0 ] || { echo "== FAILED: a listening run at rest"; exit 1; }
ctest --preset tests -L listening -LE at_rest

step "the other tests (build/), beside the sanitizer trees' tests and the fuzz targets"
# timed TITLE COMMAND...: runs COMMAND under a heading and then says how long it took.
timed() {
    title=$1
    shift
    begun=$(date +%s)
    echo "== $title"
    "$@"
    echo "== they took $(( $(date +%s) - begun )) s"
}
(
    timed "unit tests, kept fuzz inputs and a whole run under AddressSanitizer and UBSan (build-asan/)" \
        ctest --preset asan -j "$jobs"
    timed "fuzz targets, 30 s each (build-asan/)" scripts/fuzz.sh 30
) >"$logs/asan-and-fuzz.log" 2>&1 &
asan_and_fuzz=$!
timed "threaded tests under ThreadSanitizer (build-tsan/)" ctest --preset tsan -j "$jobs" >"$logs/tsan.log" 2>&1 &
tsan=$!
timed "the Windows programs under Wine (build-win/)" ctest --preset windows -LE listening -j "$jobs" \
    >"$logs/windows.log" 2>&1 &
windows=$!
failed=""
ctest --preset tests -LE listening -j "$jobs" || failed="$failed build/"
wait "$asan_and_fuzz" || failed="$failed build-asan/"
wait "$tsan" || failed="$failed build-tsan/"
wait "$windows" || failed="$failed build-win/"
cat "$logs/asan-and-fuzz.log" "$logs/tsan.log" "$logs/windows.log"
step ""
if [ -n "$failed" ]; then
    echo "== FAILED in:$failed (after $(( $(date +%s) - started )) s)"
    printf '%s' "$times"
    exit 1
fi

echo "== all tests passed in $(( $(date +%s) - started )) s:"
printf '%s' "$times"
