#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the widget-free library's sources (the whole tree takes
# too long for every test run); any finding fails. The build folder (first argument) holds the compile commands.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mapfile -t units <"$build/base-sources.txt"
run-clang-tidy -quiet -p "$build" -j"$(nproc)" "${units[@]}" >"$build/clang-tidy.log" 2>&1 || true
if grep -qE "(warning|error): " "$build/clang-tidy.log"; then
    grep -E "(warning|error): " "$build/clang-tidy.log" | sort -u
    exit 1
fi
