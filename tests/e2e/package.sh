#!/bin/sh
# The Debian package CPack makes from this build: its files are the programs (in /usr/games,
# Section games), the pictures and the music, the desktop entry, the AppStream entry, the
# icons, the manual pages, the licences, credits and release note, all under /usr; unpacked
# into a directory, its vook-capture run from / writes the build tree's frame; both programs
# are stripped, .comment and .note included; appstreamcli validates the AppStream entry;
# Depends names no -dev package and neither does apt's whole install of it, simulated on a
# system with nothing installed (no compiler either); desktop-file-validate accepts the entry;
# lintian, pedantic, reports no errors and no warnings, and nothing about hardening or
# sections strip should have removed (everything else it says is printed).
# Usage: package.sh RUN_DIR SOURCE_DIR BUILD_DIR
set -eu
RUN_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
BUILD_DIR=$(cd "$3" && pwd)
CHECK="$BUILD_DIR/tests/capture_check"

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ ! -d "$RUN_DIR/media" ]; then
    echo "skipped: this build does not generate the media (DEMO_BUILD_TOOLS=OFF)"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)

cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
set -- "$work"/pkg/vook-demo_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single vook-demo_*.deb in $(ls "$work/pkg")"
deb=$1
echo "ok: $(basename "$deb"), $(wc -c <"$deb") bytes"

# The file list.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/files"
grep -v '^/usr/' "$work/files" | grep -v '^/$' && fail "files outside /usr"
grep '^/usr/bin/' "$work/files" && fail "/usr/bin in the package: the programs belong in /usr/games"
metainfo=/usr/share/metainfo/example.c_seed_b443bc72.vook_demo.metainfo.xml
expected="/usr/games/vook-demo /usr/games/vook-capture /usr/share/applications/vook-demo.desktop
/usr/share/man/man6/vook-demo.6.gz /usr/share/man/man1/vook-capture.1.gz /usr/share/doc/vook-demo/copyright
/usr/share/doc/vook-demo/changelog.gz /usr/share/doc/vook-demo/CREDITS /usr/share/doc/vook-demo/README $metainfo"
for size in 48 128 256; do
    expected="$expected /usr/share/icons/hicolor/${size}x${size}/apps/vook-demo.png"
done
for f in $(awk '/^[0-9]/ { print $2 }' "$SOURCE_DIR/data/media_files.txt" | sort -u); do
    expected="$expected /usr/share/vook-demo/media/$f"
done
[ -f "$RUN_DIR/demo.mp3" ] && expected="$expected /usr/share/vook-demo/demo.mp3"
for f in $expected; do
    grep -qx "$f" "$work/files" || fail "$f is not in the package"
done
echo "ok: file list"

# The control fields.
[ "$(dpkg-deb -f "$deb" Package)" = vook-demo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "Section is $(dpkg-deb -f "$deb" Section), not games"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
printf '%s\n' "$depends" | tr ',|' '\n\n' | grep -E -- '-dev( |$)' && fail "Depends names a -dev package"
for library in libsdl1.2-compat-shim libsdl-image1.2 libmpg123-0 zlib1g libgl1; do
    printf '%s\n' "$depends" | grep -q "$library" || fail "Depends lacks $library"
done
dpkg-deb -f "$deb" Description | grep -q "Bitstream Vera" || fail "the description does not note the typeface"
echo "ok: control fields"

# Unpacked anywhere, the capture tool finds its data from /.
dpkg-deb -x "$deb" "$work/root"
copyright="$work/root/usr/share/doc/vook-demo/copyright"
grep -q "License: bitstream-vera" "$copyright" || fail "copyright: no typeface licence"
grep -qx "License: Expat" "$copyright" || fail "copyright: no Expat (MIT) licence"
grep -q "Permission is hereby granted, free of charge" "$copyright" || fail "copyright: the MIT text is missing"
grep -q "unspecified" "$copyright" && fail "copyright: a licence is still unspecified"
grep -q "^Music" "$work/root/usr/share/doc/vook-demo/CREDITS" || fail "CREDITS does not say who made the music"
(cd "$RUN_DIR" && ./vook-capture --quiet --canvas --from 48 --to 48 "$work/ref/%05d.png" >/dev/null 2>&1) ||
    fail "vook-capture in the build tree"
(cd / && "$work/root/usr/games/vook-capture" --quiet --canvas --from 48 --to 48 "$work/out/%05d.png" \
    >/dev/null 2>"$work/err") || fail "the unpacked vook-capture: $(cat "$work/err")"
cmp -s "$work/ref/02880.png" "$work/out/02880.png" || fail "the unpacked vook-capture's frame differs"
[ ! -s "$work/err" ] || fail "the unpacked vook-capture did not find its data: $(cat "$work/err")"
echo "ok: the unpacked vook-capture runs from /"
for program in vook-demo vook-capture; do
    readelf -S -W "$work/root/usr/games/$program" | grep -E ' \.(symtab|debug_[a-z_]+|comment|note) ' &&
        fail "the packaged $program is not stripped"
done
echo "ok: the packaged programs are stripped"

# The desktop entry and its icons.
entry="$work/root/usr/share/applications/vook-demo.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
grep -qx "Exec=vook-demo" "$entry" || fail "the entry does not start vook-demo (full screen, no options)"
grep -qx "Icon=vook-demo" "$entry" || fail "the entry's icon"
for size in 48 128 256; do
    info=$("$CHECK" info "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/vook-demo.png")
    [ "$info" = "${size}x${size} rgba" ] || fail "the ${size}x${size} icon is $info"
done
echo "ok: desktop entry and icons"

# The AppStream entry: valid, and naming the desktop entry, the icon and the licences.
command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (scripts/setup.sh --tests)"
appstreamcli validate --no-net "$work/root$metainfo" >"$work/appstream" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream")"
grep -q '<launchable type="desktop-id">vook-demo.desktop</launchable>' "$work/root$metainfo" || fail "metainfo: launchable"
grep -q '<project_license>MIT' "$work/root$metainfo" || fail "metainfo: project_license"
echo "ok: appstreamcli validates the AppStream entry"

# What apt installs with it, on a system where nothing is installed yet: no compiler, no -dev.
: >"$work/status"
if apt-cache policy libc6 2>/dev/null | grep -q 'Candidate: [0-9]'; then
    apt-get -s -q -o Dir::State::status="$work/status" install "$deb" >"$work/apt.log" 2>&1 ||
        fail "apt-get cannot install the package: $(tail -20 "$work/apt.log")"
    awk '/^Inst / { print $2 }' "$work/apt.log" >"$work/installs"
    grep -qx vook-demo "$work/installs" || fail "apt's simulation did not install vook-demo"
    grep -E -- '-dev$|^(gcc|g\+\+|cpp|clang)(-[0-9]+)?$|^(binutils|make|cmake|build-essential|pkg-config|lame)$' \
        "$work/installs" && fail "apt would install build packages with it"
    echo "ok: apt installs $(wc -l <"$work/installs") packages from nothing, none of them for building"
else
    echo "skipped: apt's package lists are empty (apt-get update), no install simulation"
fi

# lintian, pedantic: no errors, no warnings, no hardening or section findings; the rest shown.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh --tests)"
status=0
lintian --info --pedantic --display-info "$deb" >"$work/lintian" 2>&1 || status=$?
grep -E '^[EWIPX]: ' "$work/lintian" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or could not run (status $status): $(cat "$work/lintian")"
grep -E '^[EW]: ' "$work/lintian" && fail "lintian reports warnings"
grep -E ': (hardening-[a-z-]+|binary-has-unneeded-section) ' "$work/lintian" && fail "lintian: hardening or sections"
echo "ok: lintian --pedantic reports no errors and no warnings"
