#!/bin/sh
# Builds the demo for web browsers into build-web/site/: the page (index.html, its modules and
# sw.js), vook.js and vook.wasm (emscripten), media/ and demo.mp3 from the native generators,
# the preview picture and icons (build/web/), CREDITS.txt, and files.json, the list of the
# site's files with their sizes, which the page's progress and the offline copy read.
# The folder works from any static web host. With --serve it is then served on 127.0.0.1 until
# Ctrl-C: on port 8000, or the next free one, or on --port N alone (a port in use is then an
# error). The trees are the presets: build/ as it was configured ("tests" or "release", the
# latter for a first build) and "web".
# Installs what is missing first (scripts/setup.sh --web).
# Usage: scripts/web.sh [--serve [--port N]]
set -eu
cd "$(dirname "$0")/.."
usage() { echo "usage: $0 [--serve [--port N]]" >&2; exit 2; }
serve=no
port=
while [ $# -gt 0 ]; do
    case "$1" in
        --serve) serve=yes ;;
        --port)
            [ $# -ge 2 ] || usage
            port=$2
            shift ;;
        --port=*) port=${1#--port=} ;;
        *) usage ;;
    esac
    shift
done
if [ -n "$port" ]; then
    [ "$serve" = yes ] || usage
    case "$port" in
        ''|*[!0-9]*) echo "web: --port takes a number from 1 to 65535, not '$port'" >&2; exit 2 ;;
    esac
    if [ "${#port}" -gt 5 ] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
        echo "web: --port takes a number from 1 to 65535, not '$port'" >&2
        exit 2
    fi
fi
scripts/setup.sh --web
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# The pictures and the music come from the same generators as the native run directory, in
# build/ as it is configured (a tree with the tests keeps them).
native=release
if [ -f build/CMakeCache.txt ] && grep -q '^DEMO_BUILD_TESTS:BOOL=ON$' build/CMakeCache.txt; then
    native=tests
fi
cmake --preset "$native" >/dev/null
cmake --build --preset "$native" -j "$jobs" --target media soundtrack web_pictures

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
cp CREDITS "$site/CREDITS.txt"
if [ -f build/run/demo.mp3 ]; then
    cp build/run/demo.mp3 "$site/demo.mp3"
else
    echo "web: no demo.mp3 (lame missing?): the site plays silently" >&2
fi

# files.json: every file of the site but itself and sw.js, as [path, bytes].
(
    cd "$site"
    rm -f files.js
    find . -type f ! -name files.json ! -name sw.js | sed 's|^\./||' | LC_ALL=C sort | {
        separator="["
        while read -r path; do
            printf '%s\n  ["%s", %d]' "$separator" "$path" "$(($(wc -c < "$path")))"
            separator=","
        done
        [ "$separator" = "," ] || printf '['
        printf '\n]\n'
    }
) > "$site/files.json"
echo "web: the site is in $site ($(du -sk "$site" | cut -f1) KB)"

[ "$serve" = yes ] || exit 0
# A static server on the loopback address. It sends the headers of cross-origin isolation,
# which give the page's clock its finest resolution (the ?bench figures need it).
exec python3 - "$site" "$port" <<'PY'
import errno, functools, http.server, sys

site, asked = sys.argv[1], sys.argv[2]

class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

handler = functools.partial(Handler, directory=site)
ports = [int(asked)] if asked else range(8000, 8100)
server = None
for port in ports:
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        break
    except OSError as error:
        if asked:
            reason = "is in use" if error.errno == errno.EADDRINUSE else f"cannot be used ({error.strerror})"
            sys.exit(f"web: port {port} on 127.0.0.1 {reason}; choose another with --port N")
        if error.errno not in (errno.EADDRINUSE, errno.EACCES):
            sys.exit(f"web: cannot serve on 127.0.0.1:{port}: {error.strerror}")
if server is None:
    sys.exit("web: ports 8000 to 8099 on 127.0.0.1 are all in use; choose one with --port N")
print(f"web: serving http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    print()
finally:
    server.server_close()
PY
