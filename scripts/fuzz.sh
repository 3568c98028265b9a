#!/bin/sh
# Fuzzes every kind of outside input the demo reads with libFuzzer, SECONDS each (default 180),
# as many targets at a time as there are cores: a picture file (drawn, and through the image
# table alone), demo.mp3, vook-capture's command line. Builds the targets (fuzz/) and their
# seed corpora (from the media and music of build/) in build-asan/ with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer (the "fuzz" preset); each target's corpus
# grows in build-asan/corpus/TARGET from run to run. Prints executions, coverage and findings
# per target. A finding (crash, undefined behaviour, leak, an input over 25 s or over its
# memory limit) is kept as hex in fuzz/regressions/TARGET/, where the normal tests replay it:
# commit it with its fix. Exit status 1 when anything was found.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-180}
[ $# -gt 0 ] && shift
targets=${*:-fuzz_image fuzz_image_table fuzz_mp3 fuzz_capture_options}
case "$seconds" in
    ''|*[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;;
esac

scripts/setup.sh --tests
# The seeds are made from the pictures and the music of build/.
[ -d build/run/media ] && [ -f build/run/demo.mp3 ] || scripts/build.sh >/dev/null
cmake --preset fuzz >/dev/null
# shellcheck disable=SC2086
cmake --build build-asan -j "$(nproc)" --target fuzz_seeds $targets >/dev/null

# fuzz TARGET: runs one target for the given time and writes its summary line and the number
# of its findings into build-asan/logs/TARGET.result.
fuzz() {
    target=$1
    corpus=build-asan/corpus/$target
    findings=build-asan/findings/$target
    log=build-asan/logs/$target.log
    mkdir -p "$corpus" "$findings" build-asan/logs
    rm -f "$findings"/*
    # Standard error is closed for the target's own messages (refused files say why there);
    # libFuzzer and the sanitizers still report into the log.
    # The picture targets: the picture budget (256 MB) plus 512 MB for the decoder's working
    # copy, the sanitizers' own memory and the program. The others: 3 GB.
    case $target in
        fuzz_image | fuzz_image_table) rss_limit=768 ;;
        *) rss_limit=3072 ;;
    esac
    status=0
    "build-asan/fuzz/$target" -max_total_time="$seconds" -timeout=25 -report_slow_units=25 -rss_limit_mb=$rss_limit -close_fd_mask=2 \
        -print_final_stats=1 -dict="fuzz/dictionaries/$target.dict" -artifact_prefix="$findings/" \
        "$corpus" "build-asan/fuzz/seeds/$target" >"$log" 2>&1 || status=$?

    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' "$log" | tail -n 1 || true)
    kept=0
    notes=""
    for artifact in "$findings"/*; do
        [ -f "$artifact" ] || continue
        name=$(basename "$artifact")
        hex="fuzz/regressions/$target/${name%%-*}-$(sha1sum "$artifact" | cut -c1-16).hex"
        mkdir -p "fuzz/regressions/$target"
        {
            echo "# $target: $(grep -m 1 -E 'ERROR|runtime error|SUMMARY' "$log" || echo "$name")"
            od -An -v -tx1 "$artifact"
        } >"$hex"
        notes="$notes   finding: $hex
"
        kept=$((kept + 1))
    done
    if [ "$status" -ne 0 ] && [ "$kept" -eq 0 ]; then
        notes="$notes   $target stopped with status $status and no finding; see $log
"
        kept=1
    fi
    line=$(printf '%-22s %10s runs %6s/s  %-34s peak %5s MB  findings %s' "$target" "${runs:-?}" "${speed:-?}" \
        "${coverage:-no coverage line}" "${rss:-?}" "$kept")
    printf '%s\n%s%s\n' "$kept" "$notes" "$line" >"build-asan/logs/$target.result"
}

# As many targets at a time as there are cores: each fuzzer runs on one.
jobs=$(nproc)
set -- $targets
while [ $# -gt 0 ]; do
    batch=""
    while [ $# -gt 0 ] && [ "$(echo $batch | wc -w)" -lt "$jobs" ]; do
        batch="$batch $1"
        shift
    done
    for target in $batch; do
        echo "== $target: $seconds s (log: build-asan/logs/$target.log)"
        fuzz "$target" &
    done
    wait
done

found=0
summary=""
for target in $targets; do
    result=build-asan/logs/$target.result
    found=$((found + $(head -n 1 "$result")))
    sed -n '2,$p' "$result" | sed '$d'
    summary="$summary$(tail -n 1 "$result")
"
done

echo "== fuzzing summary ($seconds s per target)"
printf '%s' "$summary"
if [ "$found" -ne 0 ]; then
    echo "$found finding(s): see above; the inputs are in fuzz/regressions/ for the normal tests" >&2
    exit 1
fi
