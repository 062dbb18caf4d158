#!/usr/bin/env bash
# Makes what users install, into dist/:
#   - tessarin_<version>_amd64.deb: the Debian package (CPack), from the Linux build in build/;
#   - tessarin-<version>-windows-x86_64.zip, for use without installing: a folder Tessarin
#     holding Tessarin.exe, tessarin-cli.exe, the Qt DLLs and plugins they need, help/,
#     Qt's Swedish texts in translations/, LÄSMIG.txt and README.txt, from the Windows build in build-win/window
#     (scripts/test_windows.sh makes it);
#   - tessarin-<version>-windows-x86_64-setup.exe: the same files as a 64-bit installer
#     (CPack's NSIS generator, makensis from Debian's nsis).
# Each is skipped, with a note, when its build is missing. Arguments "deb", "zip" or
# "installer" make only those.
set -euo pipefail
want=${*:-deb zip installer}
# Names in the zip as UTF-8, flagged so (LÄSMIG.txt), whatever the caller's locale.
export LC_ALL=C.UTF-8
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
if [[ " $want " != *" zip "* && " $want " != *" installer "* ]]; then
  :
elif [ -f "$win/Tessarin.exe" ] && [ -d "$qt" ]; then
  cmake --build "$win" -j"$(nproc)" --target Tessarin tessarin-cli
  if [[ " $want " == *" zip "* ]]; then
    # The files the installer installs (the build's install rules), in one folder.
    stage=$root/build-win/zip/Tessarin
    rm -rf "$root/build-win/zip"
    cmake --install "$win" --prefix "$stage" >/dev/null
    zip=$dist/tessarin-$short-windows-x86_64.zip
    rm -f "$zip"
    (cd "$root/build-win/zip" && cmake -E tar cf "$zip" --format=zip Tessarin)
    echo "made $zip"
  fi
  if [[ " $want " == *" installer "* ]]; then
    (cd "$win" && cpack -G NSIS -B "$dist" >/dev/null)
    # The installer's script, for scripts/test_windows.sh to read what a
    # silent install does not show (the finish page).
    cp "$dist"/_CPack_Packages/*/NSIS/project.nsi "$root/build-win/installer.nsi"
    rm -rf "$dist/_CPack_Packages"
    echo "made $(ls "$dist"/tessarin-*-windows-x86_64-setup.exe)"
  fi
else
  echo "no Windows build in build-win/window: no zip or installer (run scripts/test_windows.sh first)"
fi
