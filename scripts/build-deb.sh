#!/usr/bin/env bash
# Builds the Debian package: the program without its own upgrade check (the package manager upgrades it),
# without tests and benchmarks. Usage: scripts/build-deb.sh [BUILD_FOLDER [CMAKE_ARGUMENTS...]]
# Prints the path of the .deb on its last line.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build-deb}"
shift || true
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVADEV_SELF_UPGRADE=OFF \
  -DVADEV_BUILD_TESTS=OFF -DVADEV_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target vadev >/dev/null
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls -t "$build_dir"/vadev_*.deb | head -n 1
