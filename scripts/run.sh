#!/usr/bin/env bash
# Builds Tessarin and starts its window (extra arguments go to the program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
exec build/Tessarin "$@"
