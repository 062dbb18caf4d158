#!/usr/bin/env bash
# Cross-builds the core, the command line and their tests for 64-bit Windows
# with MinGW-w64 and runs them with ctest under wine64, in a wine prefix made
# for this run. GoogleTest is built from Debian's source with the same compiler.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win=$root/build-win
jobs=$(nproc)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
mkdir -p "$win"

# A fresh prefix, without the .NET and HTML engines wine would offer to fetch.
export WINEPREFIX=$win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
rm -rf "$WINEPREFIX"
start=$SECONDS
"$wine64" wineboot --init >/dev/null 2>&1
"$wineserver" -w
echo "wine prefix made in $((SECONDS - start)) s"
trap '"$wineserver" -k 2>/dev/null || true' EXIT

if [ ! -f "$win/googletest/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$win/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$win/googletest" >/dev/null
  cmake --build "$win/googletest-build" -j"$jobs" >/dev/null
  cmake --install "$win/googletest-build" >/dev/null
fi

cmake -S . -B "$win/core" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DTESSARIN_WINDOW=OFF -DCMAKE_PREFIX_PATH="$win/googletest" >/dev/null
cmake --build "$win/core" -j"$jobs"
ctest --test-dir "$win/core" --output-on-failure -j"$jobs"
echo "Windows stage took $((SECONDS - start)) s"
