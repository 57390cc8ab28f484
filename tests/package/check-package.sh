#!/usr/bin/env bash
# Builds the .deb, runs lintian over it, unpacks it into a temporary root with dpkg -x and checks what a user
# gets from it: the menu entry passes desktop-file-validate, the program prints its version and help without a
# display and was built without its own upgrade check and desktop shortcut, and the icon, man page, changelog
# and licence file are in place.
# Usage: check-package.sh SOURCE_FOLDER BUILD_FOLDER [CMAKE_ARGUMENTS...]
set -euo pipefail
source_dir="$1"
build_dir="$2"
shift 2
fail() { echo "FAIL: $*" >&2; exit 1; }

deb="$("$source_dir/scripts/build-deb.sh" "$build_dir" "$@" | tail -n 1)"
[ -f "$deb" ] || fail "no package was built"
# As clean as Debian's own packages: no error, warning or information, hardening and stripping included.
lintian --info --fail-on error,warning,info --tag-display-limit 0 "$deb" || fail "lintian finds fault with the package"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

depends="$(dpkg-deb -f "$deb" Depends)"
for library in libqt6widgets6 libsqlcipher0 libcurl4 libsodium23 qt6-qpa-plugins fonts-noto-cjk; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

entry="$root/usr/share/applications/vadev.desktop"
[ -f "$entry" ] || fail "no menu entry"
desktop-file-validate "$entry" || fail "menu entry is not valid"
grep -qx 'Exec=vadev --user-data' "$entry" || fail "menu entry does not start the program on the user's data folder"
for file in usr/share/icons/hicolor/scalable/apps/vadev.svg usr/share/man/man1/vadev.1.gz \
  usr/share/doc/vadev/changelog.gz usr/share/doc/vadev/copyright; do
  [ -s "$root/$file" ] || fail "missing $file"
done

program="$root/usr/bin/vadev"
[ -x "$program" ] || fail "no program in /usr/bin"
# No display at all: help and version must not need one.
version="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$program" --version)" || fail "--version failed"
grep -q '3\.3\.1' <<<"$version" || fail "unexpected version text: $version"
grep -q 'Self-upgrade: off' <<<"$version" || fail "the packaged program keeps its own upgrade check"
grep -q 'Desktop shortcut: off' <<<"$version" || fail "the packaged program writes a desktop shortcut into the home"
env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help | grep -q -- '--user-data' || fail "--help does not list --user-data"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$program" --no-such-option >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "an unknown option ends with status $status, not 2"
echo "package $(basename "$deb") checked"
