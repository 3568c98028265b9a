#!/bin/sh
# Installs what is missing, builds (the web site too), and runs every test: unit, OpenGL,
# end-to-end and browser in the normal build, then the unit tests, the kept fuzz inputs and a
# whole run of the timeline again under AddressSanitizer + UndefinedBehaviorSanitizer (with
# float-cast-overflow, which GCC leaves out of "undefined"), the threaded tests (audio, the PNG
# frame writer) under ThreadSanitizer, and each fuzz target for 30 seconds.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh --tests
scripts/web.sh
jobs="$(nproc)"

echo "== tests (build/)"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== unit tests and a whole run under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_SANITIZE=address,undefined,float-cast-overflow \
      -DDEMO_BUILD_BENCH=OFF -DDEMO_BUILD_TOOLS=OFF -DDEMO_MEDIA_RUN_DIR="$PWD/build/run" >/dev/null
cmake --build build-asan -j "$jobs" --target unit_tests fuzz_replays demo-capture
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|whole'

echo "== audio and frame-writer tests under ThreadSanitizer (build-tsan/)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_SANITIZE=thread \
      -DDEMO_BUILD_BENCH=OFF -DDEMO_BUILD_TOOLS=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target unit_tests
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L unit -R 'Audio|Fsound|Decoder|Spectrum|CapturePng'
echo "== fuzz targets, 30 s each (build-fuzz/)"
scripts/fuzz.sh 30
echo "== all tests passed"
