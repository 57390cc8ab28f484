#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/format-check.sh
scripts/layer-check.sh
scripts/build.sh -DVADEV_WERROR=ON -DVADEV_BUILD_TESTS=ON -DVADEV_BUILD_BENCH=ON
scripts/tidy.sh build
scripts/windows-check.sh build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVADEV_BUILD_BENCH=OFF \
    -DVADEV_FUZZ=ON -DVADEV_WERROR=ON >/dev/null
fuzzers=(fuzz_split_url fuzz_http_date fuzz_versions fuzz_command_line fuzz_upgrade_info)
cmake --build build-fuzz -j"$(nproc)" --target vadev_gui "${fuzzers[@]}"
(cd build-fuzz && ctest --output-on-failure -R "^($(IFS='|'; echo "${fuzzers[*]}"))\$")
