#!/bin/sh
# Builds the demo for web browsers into build-web/site/: index.html, page.js, presenter.js,
# vook.js and vook.wasm (emscripten), and media/ and demo.mp3 from the native generators.
# The folder works from any static web host. With --serve it is then served on
# http://127.0.0.1:8000/ until Ctrl-C.
# Installs what is missing first (scripts/setup.sh --web).
# Usage: scripts/web.sh [--serve]
set -eu
cd "$(dirname "$0")/.."
serve=no
case "${1:-}" in
    --serve) serve=yes ;;
    "") ;;
    *) echo "usage: $0 [--serve]" >&2; exit 2 ;;
esac
scripts/setup.sh --web
jobs="$(nproc)"

# The pictures and the music come from the same generators as the native run directory.
if [ -f build/CMakeCache.txt ]; then
    cmake -S . -B build >/dev/null
else
    cmake --preset release >/dev/null
fi
cmake --build build -j "$jobs" --target media soundtrack

# Debian's emscripten runs its JavaScript tools with the first node on PATH; a node that is
# not Debian's own does not look in /usr/share/nodejs, where acorn is.
if ! node -e "require('acorn')" >/dev/null 2>&1; then
    export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
fi
# The program is emitted as vook.js + vook.wasm (CMake names it .js): asking emcc for an
# .html page crashes in this packaging's HTML minifier, and the page is our own anyway.
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"

site=build-web/site
rm -rf "$site/media" "$site/demo.mp3"
cp -R build/run/media "$site/media"
if [ -f build/run/demo.mp3 ]; then
    cp build/run/demo.mp3 "$site/demo.mp3"
else
    echo "web: no demo.mp3 (lame missing?): the site plays silently" >&2
fi
echo "web: the site is in $site ($(du -sk "$site" | cut -f1) KB)"

if [ "$serve" = yes ]; then
    echo "web: serving http://127.0.0.1:8000/ (Ctrl-C stops)"
    exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$site"
fi
