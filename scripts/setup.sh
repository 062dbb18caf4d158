#!/usr/bin/env bash
# Installs what Tessarin needs on Debian 12, when missing:
#   setup.sh run    what building and starting the window needs (scripts/run.sh)
#   setup.sh test   that and everything the tests, benchmarks, fuzzing, the
#                   Windows build and the package checks need (scripts/test.sh);
#                   the default
set -euo pipefail
want=${1:-test}
case "$want" in
  run | test) ;;
  *) echo "usage: setup.sh [run|test]" >&2; exit 2 ;;
esac

# Building and starting the window. fonts-dejavu-core: the window's fonts;
# fontconfig maps no font of its own to a monospace face, so a machine without
# these would have none. qt6-translations-l10n: Qt's Swedish texts (Yes, No,
# Cancel, the file dialog), which the window loads and the Windows build ships.
run_packages=(g++ cmake make qt6-base-dev libgl-dev fontconfig fonts-dejavu-core qt6-translations-l10n)

# The tests and the rest, one group a line.
test_packages=()
test_packages+=(libgtest-dev libgmock-dev)                  # the tests
test_packages+=(libbenchmark-dev)                           # the benchmarks (built, not run)
test_packages+=(clang libclang-rt-14-dev)                   # the fuzz targets
test_packages+=(clang-format clang-tidy)                    # the formatting check, the static checks
test_packages+=(g++-mingw-w64-x86-64-posix googletest)      # the Windows build, its GoogleTest from source
test_packages+=(wine wine64 xvfb)                           # the Windows tests
test_packages+=(openbox)                                    # the window tests on a real window manager
test_packages+=(nsis)                                       # the Windows installer
test_packages+=(lintian desktop-file-utils e2fsprogs)       # the package checks (chattr)
test_packages+=(python3-ezdxf gdal-bin)                     # readers of the DXF drawing (and tile.py of its benchmarks) and the GeoJSON sheet index

packages=("${run_packages[@]}")
[ "$want" = run ] || packages+=("${test_packages[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
