#!/bin/sh
# Builds the demo for web browsers into build-web/site/: the page (index.html, page.js,
# presenter.js, loader.js, sw.js), vook.js and vook.wasm (emscripten), media/ and demo.mp3 from
# the native generators, the preview picture and icons (build/web/), and files.js, the list of
# the site's files with their sizes, which the page's progress and the offline copy read.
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
cmake --build build -j "$jobs" --target media soundtrack web_pictures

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
cp build/web/preview.png build/web/icon-32.png build/web/icon-180.png "$site/"
if [ -f build/run/demo.mp3 ]; then
    cp build/run/demo.mp3 "$site/demo.mp3"
else
    echo "web: no demo.mp3 (lame missing?): the site plays silently" >&2
fi

# files.js: every file of the site but itself and sw.js, as [path, bytes].
(
    cd "$site"
    echo "// Written by scripts/web.sh: the site's files and their sizes in bytes."
    echo "const SITE_FILES = ["
    find . -type f ! -name files.js ! -name sw.js | sed 's|^\./||' | LC_ALL=C sort | while read -r path; do
        echo "  ['$path', $(($(wc -c < "$path")))],"
    done
    echo "];"
) > "$site/files.js"
echo "web: the site is in $site ($(du -sk "$site" | cut -f1) KB)"

if [ "$serve" = yes ]; then
    echo "web: serving http://127.0.0.1:8000/ (Ctrl-C stops)"
    exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$site"
fi
