#!/usr/bin/env bash
# Installs what is missing, builds, makes a ready data.mdb in ./run when there is none, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
mkdir -p run
[ -f run/data.mdb ] || build/tools/vadev-initdb run/data.mdb
cd run
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a ../build/vadev "$@"
fi
exec ../build/vadev "$@"
