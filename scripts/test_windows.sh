#!/usr/bin/env bash
# The Windows build, checked under wine64:
#  1. cross-builds the core, the command line, their tests and the window
#     (Tessarin.exe, with Qt for MinGW-w64 from ../shared/qt6-mingw) with MinGW-w64;
#     GoogleTest is built from Debian's source with the same compiler;
#  2. runs the core and command-line tests, and the window's registry test,
#     with ctest under wine64, in a wine prefix made for this run, on an Xvfb
#     display of its own;
#  3. packs the Windows zip (scripts/package.sh zip), unpacks it into another
#     empty prefix, runs tessarin-cli.exe grid on the sample input there and
#     compares the script with the Linux build's, byte for byte (header line 2,
#     the date and user, and the folder in line 3 excepted).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win=$root/build-win
jobs=$(nproc)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
mkdir -p "$win"
begin=$SECONDS

wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or HTML engine to fetch
NewPrefix() {
  export WINEPREFIX=$1
  rm -rf "$WINEPREFIX"
  local start=$SECONDS
  "$wine64" wineboot --init >/dev/null 2>&1
  "$wineserver" -w
  echo "wine prefix $WINEPREFIX made in $((SECONDS - start)) s"
}
trap '"$wineserver" -k 2>/dev/null || true' EXIT

# Qt for MinGW: the tarball beside the repository (or TESSARIN_QT_MINGW).
qtTar=${TESSARIN_QT_MINGW:-}
for candidate in "$root/../shared" "$root/../../shared" /work/shared; do
  [ -n "$qtTar" ] && break
  [ -f "$candidate/qt6-mingw/qt6.4.2-mingw-w64-x86_64.tar.xz" ] && qtTar=$candidate/qt6-mingw/qt6.4.2-mingw-w64-x86_64.tar.xz
done
[ -n "$qtTar" ] || { echo "Qt for MinGW-w64 not found (shared/qt6-mingw)"; exit 1; }
[ -d "$win/qt6-mingw" ] || tar -C "$win" -xf "$qtTar"

NewPrefix "$win/wineprefix"

# Wine's hidden windows need an X display even where Qt draws offscreen.
exec {displayFd}<> <(:)
Xvfb -displayfd "$displayFd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 30 display <&"$displayFd" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$display
trap '"$wineserver" -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT

if [ ! -f "$win/googletest/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$win/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$win/googletest" >/dev/null
  cmake --build "$win/googletest-build" -j"$jobs" >/dev/null
  cmake --install "$win/googletest-build" >/dev/null
fi

cmake -S . -B "$win/window" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$win/qt6-mingw;$win/googletest" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
cmake --build "$win/window" -j"$jobs"
ctest --test-dir "$win/window" --output-on-failure -j"$jobs"
echo "Windows build and tests took $((SECONDS - begin)) s"

echo "== The Windows zip in an empty wine prefix, against the Linux build"
scripts/package.sh zip
zip=$(ls "$root"/dist/tessarin-*-windows-x86_64.zip)
[ -x build/tessarin-cli ] || { cmake -S . -B build >/dev/null && cmake --build build -j"$jobs" --target tessarin-cli; }
check=$win/zip-check
rm -rf "$check"
mkdir -p "$check/linux"
NewPrefix "$check/prefix"
drive=$WINEPREFIX/drive_c
(cd "$drive" && cmake -E tar xf "$zip")
mkdir -p "$drive/Skript"
# The input file the program finds beside itself.
cp tests/fixtures/sample_input.ini "$drive/Tessarin/Tessarin.ini"
args=(grid --section R-Test-1:200 --time "2024-03-05 14:07:09" --user tester)
"$wine64" 'C:\Tessarin\tessarin-cli.exe' "${args[@]}" --folder 'C:\Skript' >"$check/windows.out"
build/tessarin-cli "${args[@]}" --input tests/fixtures/sample_input.ini --folder "$check/linux" >"$check/linux.out"
name=R-Test-1200_Blad_240305140709.scr
[ "$(cat "$check/windows.out")" = 'C:\Skript\'$name ] || { echo "tessarin-cli.exe printed: $(cat "$check/windows.out")"; exit 1; }
# Line 2 is the regional date and the user; line 3 names the folder.
Comparable() { sed -e '2d' -e '3s|^\(; Skript sparat i filen: \).*[\\/]|\1|' "$1"; }
if cmp <(Comparable "$drive/Skript/$name") <(Comparable "$check/linux/$name"); then
  echo "zip check: the script from the zip matches the Linux build's ($(wc -c <"$check/linux/$name") bytes)"
else
  echo "zip check: the scripts differ"
  exit 1
fi
echo "Windows stage took $((SECONDS - begin)) s"
