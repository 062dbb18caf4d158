#!/usr/bin/env bash
# Makes what users install, into dist/:
#   - tessarin_<version>_amd64.deb: the Debian package (CPack), from the Linux build in build/;
#   - tessarin-<version>-windows-x86_64.zip: Tessarin.exe, tessarin-cli.exe, the Qt DLLs and
#     plugins they need, help/, LIESMICH.txt and README.txt, from the Windows build in
#     build-win/window (scripts/test_windows.sh makes it).
# Either is skipped, with a note, when its build is missing. Arguments "deb" or
# "zip" make only that one.
set -euo pipefail
want=${*:-deb zip}
cd "$(dirname "$0")/.."
root=$PWD
dist=$root/dist
mkdir -p "$dist"
version=$(sed -n 's/^project(Tessarin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
short=${version%.*.*}

if [[ " $want " != *" deb "* ]]; then
  :
elif [ -x build/Tessarin ]; then
  cmake -S . -B build >/dev/null
  cmake --build build -j"$(nproc)" --target Tessarin tessarin-cli package_docs
  (cd build && cpack -G DEB -B "$dist" >/dev/null)
  rm -rf "$dist/_CPack_Packages"
  echo "made $(ls "$dist"/tessarin_*.deb)"
else
  echo "no Linux build in build/: no Debian package (run scripts/test.sh first)"
fi

win=$root/build-win/window
qt=$root/build-win/qt6-mingw
if [[ " $want " != *" zip "* ]]; then
  :
elif [ -f "$win/Tessarin.exe" ] && [ -d "$qt" ]; then
  stage=$root/build-win/zip/Tessarin
  rm -rf "$root/build-win/zip"
  mkdir -p "$stage/platforms" "$stage/styles" "$stage/help"
  cp "$win/Tessarin.exe" "$win/tessarin-cli.exe" "$stage/"
  for dll in Qt6Core Qt6Gui Qt6Widgets libstdc++-6 libgcc_s_seh-1 libwinpthread-1; do
    cp "$qt/bin/$dll.dll" "$stage/"
  done
  cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
  cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
  cp src/window/help/index.html "$stage/help/"
  cp packaging/LIESMICH.txt packaging/README.txt "$stage/"
  zip=$dist/tessarin-$short-windows-x86_64.zip
  rm -f "$zip"
  (cd "$root/build-win/zip" && cmake -E tar cf "$zip" --format=zip Tessarin)
  echo "made $zip"
else
  echo "no Windows build in build-win/window: no zip (run scripts/test_windows.sh first)"
fi
