#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing: `program` for building and running the program only,
# `all` (the default) also for its tests, fuzzing, benchmarks and the package check. The tests also read the
# exported .xls back with gnumeric's ssconvert and xlrd and the exported CSV with LibreOffice, and run the main window under openbox, a real window
# manager; the program itself needs none of these.
set -euo pipefail
program=(
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev
  libsqlcipher-dev libpq-dev libcurl4-openssl-dev libsodium-dev libsecret-1-dev
  fonts-noto-cjk xvfb xauth
)
tests=(
  sqlcipher postgresql-15 minisign curl openssl poppler-utils libbenchmark-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  dpkg-dev desktop-file-utils lintian g++-mingw-w64-x86-64-posix
  gnumeric python3-xlrd openbox x11-utils libreoffice-calc-nogui
)
case "${1:-all}" in
  program) packages=("${program[@]}") ;;
  all) packages=("${program[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [program|all]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
