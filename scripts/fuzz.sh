#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [--keep]   (default 30; developers: try 3600)
# Seeds come from fuzz/corpus/<target>; what a run finds is kept in
# build-fuzz/corpus/<target>, crashes in build-fuzz/crashes/. With --keep,
# the inputs of a run that add coverage are merged into fuzz/corpus/<target>
# (libFuzzer -merge=1), to be committed as seeds for the next runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
keep=${2:-}
# char unsigned here, as on ARM Linux: the text written must not depend on it.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARIN_FUZZ=ON \
  -DCMAKE_CXX_FLAGS=-funsigned-char >/dev/null
cmake --build build-fuzz -j"$(nproc)"
mkdir -p build-fuzz/crashes
status=0
for target in $(cat build-fuzz/fuzz_targets.txt); do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus" fuzz/corpus/$target
  log=build-fuzz/$target.log
  if ! build-fuzz/${target}_fuzz "$corpus" fuzz/corpus/$target -max_total_time="$seconds" \
       -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/${target}- \
       >"$log" 2>&1; then
    echo "FUZZ FAILURE in $target:"; tail -n 40 "$log"; status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || echo "?")
  echo "fuzz $target: $runs executions in ${seconds}s ($rate/s), coverage $cov"
  if [ "$keep" = "--keep" ]; then
    build-fuzz/${target}_fuzz -merge=1 fuzz/corpus/$target "$corpus" >"$log.merge" 2>&1
  fi
done
exit $status
