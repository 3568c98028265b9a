# The opening every capture test shares: sourced by the scripts in e2e/ right after `set -eu`,
# with the script's own arguments (RUN_DIR SOURCE_DIR BUILD_DIR) still in "$@".
#
#   RUN_DIR SOURCE_DIR BUILD_DIR   the arguments, as absolute paths
#   CAPTURE CHECK                  vook-capture of the build, and the tests' capture_check
#   fail MESSAGE...                says FAIL: MESSAGE on standard error and ends the test
#   work                           a new folder, removed when the test ends (after the
#                                  commands in AT_EXIT, if the script sets it); the test runs
#                                  in it, or in its subfolder named by CAPTURE_WORK_SUBDIR
#   link_build_data                links the build's media/ and demo.mp3 (those it has) into
#                                  the working folder
#   tone_music HZ SECONDS RATE LEAD [LAME_OPTION...]
#                                  a demo.mp3 of a mono sine tone after LEAD seconds of
#                                  silence, through lame
#   capture ARGUMENT...            vook-capture --quiet ARGUMENT...; its failure fails the
#                                  test with vook-capture's message
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
CAPTURE="$RUN_DIR/vook-capture"
CHECK="$BUILD_DIR/tests/capture_check"

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
AT_EXIT=""
trap 'eval "$AT_EXIT"; rm -rf "$work"' EXIT
if [ -n "${CAPTURE_WORK_SUBDIR:-}" ]; then
    mkdir "$work/$CAPTURE_WORK_SUBDIR"
    cd "$work/$CAPTURE_WORK_SUBDIR"
else
    cd "$work"
fi

link_build_data() {
    if [ -d "$RUN_DIR/media" ]; then ln -s "$RUN_DIR/media" media; fi
    if [ -f "$RUN_DIR/demo.mp3" ]; then ln -s "$RUN_DIR/demo.mp3" demo.mp3; fi
}

tone_music() {
    hz=$1; seconds=$2; rate=$3; lead=$4; shift 4
    "$CHECK" tone "$hz" "$seconds" "$rate" "$lead" |
        lame -r -s "$(awk "BEGIN { print $rate / 1000 }")" --bitwidth 16 -m m --silent "$@" - demo.mp3 2>/dev/null
    [ -s demo.mp3 ] || fail "could not make a demo.mp3 with lame"
}

capture() { "$CAPTURE" --quiet "$@" >/dev/null 2>"$work/capture.err" || fail "vook-capture $*: $(cat "$work/capture.err")"; }
