#!/usr/bin/env bash
# Compiles the Windows half of the platform layer and the platform files it builds on with MinGW-w64, syntax
# only, against this machine's Qt headers: no configuration builds for Windows yet, and this keeps the Win32
# code compiling until one does. What a Windows build still lacks is listed in the README.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=x86_64-w64-mingw32-g++-posix
qt=$(pkg-config --variable=includedir Qt6Core)
build=${1:-build}
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror
    -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 -DWIN32_LEAN_AND_MEAN -DNOMINMAX -DQT_NO_KEYWORDS
    -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_NO_CAST_FROM_BYTEARRAY
    -I. -I"$build/generated" -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtNetwork")
# The platform files every system shares, then the Windows half.
shared=(platform/PrivateFiles.cpp platform/Services.cpp platform/Text.cpp platform/Messages.cpp
    platform/BuildConfigAccess.cpp)
for file in "${shared[@]}" platform/windows/*.cpp; do
    "$cxx" "${flags[@]}" "$file"
done
