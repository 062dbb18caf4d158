#!/usr/bin/env bash
# Checks the formatting of the sources (clang-format), then builds Tessarin and
# runs every test through ctest: the normal build (and clang-tidy over its
# sources), the
# core and its tests again in a Debug build with assertions under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build under
# wine64, the Debian package (lintian, and the unpacked package run from a
# program folder nobody may write), then a short bounded run of every fuzz
# target (built with char unsigned, as on ARM Linux). Warnings are errors in
# the Linux builds.
#   TESSARIN_FUZZ_SECONDS=N   seconds per fuzz target (default 30; 0 skips fuzzing)
#   TESSARIN_WINDOWS=0        skips the Windows build
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== Formatting (clang-format, .clang-format)"
# The tree as clang-format writes it; a difference names the file and line.
find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror

echo "== Build and test"
# The benchmarks are built too (not run), so that they keep building.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSARIN_WERROR=ON -DTESSARIN_BENCH=ON -DTESSARIN_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== clang-tidy (.clang-tidy), every finding an error"
# Every source of the program over the build's compile commands (the files
# Qt generates into build/ left out), one clang-tidy a core: about a minute.
run-clang-tidy -p build -j"$jobs" -quiet "$(pwd)/src/" >build/clang-tidy.log 2>&1 || {
  grep -E 'warning:|error:' build/clang-tidy.log || tail -n 40 build/clang-tidy.log
  exit 1
}

echo "== Window tests with only the fonts this machine was set up with"
# A font configuration that knows nothing but the fonts setup.sh installs: no
# aliases, no substitutes, no fonts a developer's machine happens to have.
fonts=$(mktemp -d)
trap 'rm -rf "$fonts"' EXIT
cat >"$fonts/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$fonts/cache</cachedir></fontconfig>
EOF
FONTCONFIG_FILE=$fonts/fonts.conf HOME=$fonts XDG_CONFIG_HOME=$fonts/.config build/window_tests --gtest_brief=1

echo "== Debug build of the core and its tests: assertions on, sanitizers on"
# -O1 keeps the large-grid tests quick; assert() stays on (no NDEBUG).
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DTESSARIN_SANITIZE=ON -DTESSARIN_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs" --target core_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -L core --output-on-failure -j"$jobs"

if [ "${TESSARIN_WINDOWS:-1}" != 0 ]; then
  echo "== Windows build (MinGW-w64), tests under wine64"
  scripts/test_windows.sh
fi

echo "== Debian package: lintian, and the unpacked package run from a folder nobody may write"
scripts/package.sh deb
scripts/check_package.sh

seconds=${TESSARIN_FUZZ_SECONDS:-30}
if [ "$seconds" -gt 0 ]; then
  echo "== Fuzzing, ${seconds}s per target"
  scripts/fuzz.sh "$seconds"
fi
