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
# The worker threads and the HTTP engine under ThreadSanitizer: their tests link the widget-free library alone.
cmake -S . -B build-tsan -DVADEV_TSAN=ON -DVADEV_BUILD_BENCH=OFF -DVADEV_WERROR=ON >/dev/null
tsan_tests=(test_upgrade_threads test_http)
cmake --build build-tsan -j"$(nproc)" --target "${tsan_tests[@]}"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/../tests/tsan/suppressions.txt" \
    ctest --output-on-failure -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$")
# The parsers of addresses, dates, versions and command lines are fuzzed for a bounded time with libFuzzer.
# The same clang build compiles the whole core, so it keeps building with both compilers.
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVADEV_BUILD_BENCH=OFF \
    -DVADEV_FUZZ=ON -DVADEV_WERROR=ON >/dev/null
fuzzers=(fuzz_split_url fuzz_http_date fuzz_versions fuzz_command_line fuzz_upgrade_info)
cmake --build build-fuzz -j"$(nproc)" --target vadev_gui "${fuzzers[@]}"
(cd build-fuzz && ctest --output-on-failure -R "^($(IFS='|'; echo "${fuzzers[*]}"))\$")
