#!/usr/bin/env bash
# Installs what the program needs, builds only the program, makes a ready data.mdb in ./run when there is
# none, and starts the program. Tests and benchmarks are left to ./test.sh.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh program
# The first configuration leaves tests and benchmarks out; a build folder that ./test.sh configured keeps
# them, but only the program's own targets are brought up to date here.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVADEV_BUILD_TESTS=OFF -DVADEV_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build -j"$(nproc)" --target vadev vadev-initdb
mkdir -p run
[ -f run/data.mdb ] || build/tools/vadev-initdb run/data.mdb
cd run
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): starting the program on a virtual screen with xvfb-run," \
       "where it cannot be seen." >&2
  exec xvfb-run -a ../build/vadev "$@"
fi
exec ../build/vadev "$@"
