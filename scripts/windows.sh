#!/bin/sh
# Builds the Windows programs into build-win/run/ (vook-demo.exe, vook-capture.exe and the
# DLL they need), cross-compiled with mingw-w64: installs what is missing
# (scripts/setup.sh --windows), builds the native tree first (its generators make media/,
# demo.mp3 and the icon), then the windows preset, whose configuring cross-builds the
# libraries from Debian's source packages once (scripts/windows-deps.sh, cached outside the
# tree). With --zip it also makes the release, build-win/vook-demo-VERSION-windows-x64.zip;
# with --run it plays the demo under Wine in a window.
# Usage: scripts/windows.sh [--zip | --run]
set -eu
cd "$(dirname "$0")/.."
case "${1:-}" in
    ""|--zip|--run) ;;
    *) echo "usage: $0 [--zip | --run]" >&2; exit 2 ;;
esac
scripts/setup.sh --windows
[ -f build/CMakeCache.txt ] || scripts/build.sh
cmake --build build -j "$(nproc)" --target media soundtrack windows_icon
[ -f build-win/CMakeCache.txt ] || cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
case "${1:-}" in
    --zip)
        cmake --build build-win --target windows_zip
        ls -l build-win/vook-demo-*-windows-x64.zip
        ;;
    --run)
        cd build/run
        LC_ALL=C.UTF-8 WINEDEBUG=-all exec wine ../../build-win/run/vook-demo.exe --window
        ;;
esac
