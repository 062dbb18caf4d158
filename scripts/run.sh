#!/usr/bin/env bash
# Builds Tessarin's window and starts it (extra arguments go to the program).
# Installs only what that needs; scripts/test.sh installs the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSARIN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target Tessarin
exec build/Tessarin "$@"
