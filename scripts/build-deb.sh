#!/usr/bin/env bash
# Builds the Debian package: the program without its own upgrade check (the package manager upgrades it) and
# without the desktop shortcut it would write into the home (the menu entry starts it),
# without tests and benchmarks. Usage: scripts/build-deb.sh [BUILD_FOLDER [CMAKE_ARGUMENTS...]]
# Prints the path of the .deb on its last line.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build-deb}"
shift || true
# Compiled and linked as Debian builds its own packages: every hardening flag, bind-now and fortify included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVADEV_SELF_UPGRADE=OFF -DVADEV_DESKTOP_SHORTCUT=OFF \
  -DVADEV_BUILD_TESTS=OFF -DVADEV_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target vadev >/dev/null
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls -t "$build_dir"/vadev_*.deb | head -n 1
