#!/bin/sh
# Cross-builds the libraries the Windows programs link, from Debian's own source packages, for
# x86_64-w64-mingw32: libsdl2 (video, events, audio, threads and OpenGL only) and
# libsamplerate static, mpg123 as a DLL, since its licence (LGPL) lets users replace it (its
# configure has no switch to leave out libout123, libsyn123 and the programs: they are built
# too, and only libmpg123 is used). zlib comes from libz-mingw-w64-dev. Each
# is built once and kept in a cache outside any build tree, one folder per Debian version, so
# a new version is built again and an old build is never mistaken for it.
#
# The sources come through apt with a sources list and state of this script's own (deb-src
# lines for the mirror the machine's apt uses); /etc/apt is only read. apt checks every file
# against the signed index; nothing is fetched from anywhere else.
#
# Prints, on its last line, the prefixes (include/, lib/, lib/pkgconfig/) separated by ';'.
# Usage: scripts/windows-deps.sh [--update]   (--update: read the package lists again now;
#        otherwise they are read again when older than a day)
# Cache: $DEMO_WINDOWS_DEPS, default ${XDG_CACHE_HOME:-~/.cache}/vook-demo/windows-deps
set -eu
host=x86_64-w64-mingw32
cache=${DEMO_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/vook-demo/windows-deps}
# The build recipes' own revision: raising it builds every library again.
recipe=2
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
update=0
[ "${1:-}" != --update ] || update=1

say() { echo "windows-deps: $*" >&2; }
die() { say "$*"; exit 1; }

for tool in $host-gcc-posix $host-g++-posix $host-ar $host-ranlib $host-windres apt-get make cmake patch sha256sum; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup.sh --windows installs it)"
done

apt_dir=$cache/apt
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$cache/sources"

# deb-src lines for the Debian mirrors the machine's apt already uses (one-line and deb822).
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mirrors=$( (grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{for (i = 2; i <= NF; i++) print $i}'
            grep -h -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
                sed 's/\[[^]]*\]//' | awk '{print $2}') | sed 's,/*$,,' | sort -u)
main=$(echo "$mirrors" | grep -m1 -E '/debian$' || true)
security=$(echo "$mirrors" | grep -m1 -E '/debian-security$' || true)
[ -n "$main" ] || die "no Debian mirror in apt's sources"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -f "$keyring" ] || die "$keyring is missing (package debian-archive-keyring)"
list=$apt_dir/sources.list
{
    echo "deb-src [signed-by=$keyring] $main $codename main"
    echo "deb-src [signed-by=$keyring] $main $codename-updates main"
    [ -z "$security" ] || echo "deb-src [signed-by=$keyring] $security $codename-security main"
} >"$list.new"
cmp -s "$list.new" "$list" 2>/dev/null || { mv "$list.new" "$list"; update=1; }
rm -f "$list.new"

apt_private() {
    apt-get -q -o Dir::Etc::sourcelist="$list" -o Dir::Etc::sourceparts=- \
        -o Dir::State="$apt_dir/state" -o Dir::Cache="$apt_dir/cache" \
        -o Dir::State::status=/var/lib/dpkg/status -o Debug::NoLocking=1 \
        -o APT::Sandbox::User=root "$@"
}

stamp=$apt_dir/state/updated
if [ $update = 1 ] || [ ! -f "$stamp" ] || [ -n "$(find "$stamp" -mmin +1440)" ]; then
    say "reading the source package lists ($main)"
    if apt_private update >"$apt_dir/update.log" 2>&1; then
        touch "$stamp"
    elif [ -f "$stamp" ]; then
        say "could not read the lists again (see $apt_dir/update.log); using the ones from before"
    else
        cat "$apt_dir/update.log" >&2
        die "apt-get update failed"
    fi
fi

# fetch PACKAGE: downloads PACKAGE's source files into $cache/sources/PACKAGE_VERSION/ (once)
# and prints that folder. apt checks each file against the signed index as it fetches it;
# the list of files and their SHA-256 comes from that index too and is checked again here.
# An upstream signature (.asc) the mirror does not hold is left out: the tarball it signs is
# already checked through Debian's signature.
fetch() {
    pkg=$1
    tmp=$(mktemp -d "$cache/sources/.fetch.XXXXXX")
    (cd "$tmp" && apt_private source --print-uris "$pkg") >"$tmp/uris" 2>"$tmp/err" ||
        { cat "$tmp/err" >&2; rm -rf "$tmp"; die "no source package $pkg"; }
    dsc=$(sed -n "s/^'[^']*' \([^ ]*\.dsc\) .*/\1/p" "$tmp/uris")
    [ -n "$dsc" ] || { rm -rf "$tmp"; die "no .dsc for $pkg"; }
    version=${dsc%.dsc}
    version=${version#"${pkg}"_}
    dir=$cache/sources/${pkg}_$version
    if [ -f "$dir/complete" ]; then
        rm -rf "$tmp"
        echo "$dir"
        return
    fi
    say "fetching the sources of $pkg $version"
    (cd "$tmp" && apt_private source --download-only "$pkg") >"$tmp/log" 2>&1 || true
    awk "/^'/ {print \$2, \$4}" "$tmp/uris" | while read -r file sum; do
        if [ ! -f "$tmp/$file" ]; then
            case $file in
                *.asc) continue ;;
                *) cat "$tmp/log" >&2; die "could not fetch $file" ;;
            esac
        fi
        [ "${sum%%:*}" = SHA256 ] || die "no SHA-256 for $file in the index"
        echo "${sum#SHA256:}  $tmp/$file" | sha256sum -c --status || die "$file does not match the index"
    done || exit 1
    # Debian's 3.0 (quilt) layout: the upstream tarball, then debian/, then its patches.
    src=$tmp/src
    mkdir "$src"
    orig=$(ls "$tmp"/*.orig.tar.* | grep -v '\.asc$')
    tar -xf "$orig" -C "$src" --strip-components=1
    tar -xf "$tmp"/*.debian.tar.* -C "$src"
    if [ -f "$src/debian/patches/series" ]; then
        sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$src/debian/patches/series" | while read -r patch level; do
            (cd "$src" && patch -s "${level:--p1}" <"debian/patches/$patch") || die "patch $patch of $pkg failed"
        done || exit 1
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    mv "$src" "$dir/src"
    rm -rf "$tmp"
    touch "$dir/complete"
    echo "$dir"
}

export CC="$host-gcc-posix" CXX="$host-g++-posix" AR="$host-ar" RANLIB="$host-ranlib"
export CFLAGS="-O2 -ffp-contract=off" CXXFLAGS="-O2 -ffp-contract=off"
# Only the libraries built here: the native .pc files (PulseAudio, ALSA, ...) stay out.
export PKG_CONFIG_LIBDIR=/nonexistent
gcc_version=$($CC -dumpversion)

# build PACKAGE configure|cmake ARGUMENTS...: configures (autoconf's configure or CMake),
# builds and installs PACKAGE into its own prefix in the cache, named by its Debian version,
# unless that is there already.
prefixes=""
build() {
    pkg=$1
    how=$2
    shift 2
    sources=$(fetch "$pkg")
    version=${sources##*/}
    prefix=$cache/$version-$host-gcc$gcc_version-r$recipe
    if [ ! -f "$prefix/complete" ]; then
        say "building $version for $host"
        began=$(date +%s)
        work=$(mktemp -d "$cache/.build.XXXXXX")
        rm -rf "$prefix"
        log=$cache/${version}.log
        (
            cd "$work"
            if [ "$how" = cmake ]; then
                cmake "$sources/src" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$CC" \
                    -DCMAKE_RC_COMPILER=$host-windres -DCMAKE_FIND_ROOT_PATH=/usr/$host \
                    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_BUILD_TYPE=Release \
                    -DCMAKE_C_FLAGS_RELEASE="$CFLAGS" -DCMAKE_INSTALL_PREFIX="$prefix" \
                    -DBUILD_SHARED_LIBS=OFF "$@"
            else
                "$sources/src/configure" --host=$host --prefix="$prefix" --disable-shared --enable-static "$@"
            fi &&
                make -j "$jobs" &&
                make install
        ) >"$log" 2>&1 || { tail -n 30 "$log" >&2; die "building $version failed (whole log: $log)"; }
        rm -rf "$work"
        touch "$prefix/complete"
        say "built $version in $(( $(date +%s) - began )) s"
    fi
    prefixes="$prefixes${prefixes:+;}$prefix"
}

build mpg123 configure --enable-shared --disable-static --with-audio=dummy --disable-modules --with-default-audio=dummy
build libsamplerate cmake -DBUILD_TESTING=OFF -DLIBSAMPLERATE_EXAMPLES=OFF
# SDL: only what the player uses (a window with an OpenGL context, events, timer, threads,
# audio through WASAPI, DirectSound or winmm).
build libsdl2 configure --disable-joystick --disable-haptic --disable-hidapi --disable-sensor --disable-power \
    --disable-filesystem --disable-locale --disable-misc --disable-render --disable-video-vulkan \
    --disable-video-opengles --disable-video-opengles1 --disable-video-opengles2 --disable-diskaudio
echo "$prefixes"
