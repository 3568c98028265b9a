#!/bin/sh
# Installs the Debian packages the demo needs: to build and run it; with --web also to build
# the browser version (scripts/web.sh); with --windows also to cross-build the Windows
# programs and their zip and run them under Wine (scripts/windows.sh); with --listen also to
# record and analyse what it plays (scripts/listen.sh); with --tests everything the tests
# use, the browser and Windows builds and their tests included. Idempotent: only missing
# packages are fetched.
# Usage: scripts/setup.sh [--web | --windows | --listen | --tests]
set -eu

# Building and running: the toolchain, the libraries, lame for the soundtrack, file, which
# CPack needs to make the Debian package (cpack -G DEB), and ccache, through which every
# build tree compiles (CMakePresets.json).
BUILD_PACKAGES="
build-essential cmake pkg-config
libsdl1.2-compat-dev libsdl-image1.2-dev libgl-dev
libmpg123-dev libkissfft-dev libsamplerate0-dev
libpng-dev zlib1g-dev
lame file ccache
"

# Recording what the demo plays and setting it against the music (scripts/listen.sh): the
# PulseAudio clients (parec, pactl, which also talk to PipeWire's PulseAudio service) and numpy.
LISTEN_PACKAGES="
pulseaudio-utils python3 python3-numpy
"

# Testing: unit tests and benchmarks, the X server and tools of the OpenGL and end-to-end
# tests, ffmpeg for the video captures, ps for the process table after an interrupted
# capture, FreeType and DejaVu for the font generator, the checkers of the Debian package and
# its desktop entry, clang with its libFuzzer runtime for the fuzz targets, and for the
# listening tests sound servers of their own (PulseAudio; PipeWire with WirePlumber, its
# PulseAudio service and a session bus) and stress to load both cores. The player's screen
# tests run with and without a window manager (openbox) and look at its windows with xwininfo
# and xprop (x11-utils), and under a tiling Wayland compositor (sway, with grim for its
# screenshots).
TEST_PACKAGES="
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth libgl1-mesa-dri xdotool x11-apps x11-utils openbox sway grim imagemagick
ffmpeg procps
libfreetype-dev fonts-dejavu-core
lintian desktop-file-utils appstream time
clang libclang-rt-14-dev
pulseaudio pipewire-bin pipewire-pulse wireplumber dbus-daemon stress
"

# The browser build (scripts/web.sh): emscripten (with its node and acorn), stb_image's
# header, Python's http.server for --serve, and googletest's sources, which the build compiles
# for the unit tests that node runs.
WEB_PACKAGES="
emscripten libstb-dev python3 googletest
"

# The Windows build (scripts/windows.sh): mingw-w64's C and C++ compilers (the -posix
# thread model is the one used), its zlib, the unpackers of Debian's source tarballs and the
# archive keyring apt checks them with (scripts/windows-deps.sh), stb_image's header for the
# pictures, Wine to run and test the programs. CMake itself writes the release zip.
WINDOWS_PACKAGES="
g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
xz-utils bzip2 patch debian-archive-keyring libstb-dev
wine wine64
"

# Testing the browser build in three engines: headless Chromium with software WebGL driven by
# Selenium through chromedriver; WebKitGTK's MiniBrowser through WebKitWebDriver; Firefox ESR
# through WebDriver BiDi from puppeteer-core (npm, below); the last two with a window on
# Xvfb under openbox (xprop tells when it runs), playing to a PulseAudio server of their own.
WEB_TEST_PACKAGES="
chromium chromium-driver python3-selenium
webkit2gtk-driver firefox-esr nodejs openbox x11-utils
"
# npm comes in its own package in Debian; a Node.js from elsewhere brings its own npm.
command -v npm >/dev/null 2>&1 || WEB_TEST_PACKAGES="$WEB_TEST_PACKAGES npm"

packages=$BUILD_PACKAGES
case "${1:-}" in
    --tests) packages="$BUILD_PACKAGES $LISTEN_PACKAGES $TEST_PACKAGES $WEB_PACKAGES $WEB_TEST_PACKAGES $WINDOWS_PACKAGES" ;;
    --web) packages="$BUILD_PACKAGES $WEB_PACKAGES" ;;
    --windows) packages="$BUILD_PACKAGES $WINDOWS_PACKAGES" ;;
    --listen) packages="$BUILD_PACKAGES $LISTEN_PACKAGES" ;;
    "") ;;
    *) echo "usage: $0 [--web | --windows | --listen | --tests]" >&2; exit 2 ;;
esac

# The browser tests' Node modules (tests/web/package-lock.json: puppeteer-core alone), from
# the npm registry, after the packages; puppeteer downloads no browser of its own.
web_test_modules() {
    [ "${1:-}" = --tests ] || return 0
    web="$(dirname "$0")/../tests/web"
    stamp="$web/node_modules/.installed-from-lock"
    if cmp -s "$web/package-lock.json" "$stamp" 2>/dev/null; then
        return 0
    fi
    echo "setup: installing the browser tests' Node modules (tests/web/node_modules)" >&2
    (cd "$web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    cp "$web/package-lock.json" "$stamp"
}

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    web_test_modules "${1:-}"
    exit 0
fi

echo "setup: installing$missing" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
web_test_modules "${1:-}"
