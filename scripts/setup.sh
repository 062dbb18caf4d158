#!/usr/bin/env bash
# Installs what building and testing Tessarin needs on Debian 12, when missing.
set -euo pipefail
# fonts-dejavu-core: the window's fonts; fontconfig maps no font of its own to
# a monospace face, so a machine without these would have none.
# MinGW-w64, wine64, GoogleTest's source and Xvfb: the Windows build and its tests;
# nsis: the Windows installer.
packages=(g++ cmake make qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
          fontconfig fonts-dejavu-core g++-mingw-w64-x86-64-posix wine wine64 googletest xvfb nsis)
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
