#!/usr/bin/env bash
# Checks the Debian package as a user gets it (scripts/package.sh deb makes it
# from build/):
#  1. lintian reports no errors; the desktop entry passes desktop-file-validate; the
#     copyright names the MIT (Expat) licence; the package depends on Qt's
#     translations;
#  2. the package, unpacked with dpkg-deb -x into a temporary root, runs from
#     a program folder nobody may write, root included (chattr +i; where the
#     file system refuses that, the programs run as user nobody instead):
#     tessarin --version needs no display; the window, started offscreen
#     with a temporary XDG_CONFIG_HOME, leaves its input pane and closes
#     (TESSARIN_SELF_CHECK=1), and the input file appears in the user's own
#     folder while the program folder stays as it was; tessarin-cli then
#     names that file as its default and reads it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deb=$(ls "$root"/dist/tessarin_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "no package in dist/: run scripts/package.sh deb first" >&2; exit 1; }

desktop-file-validate packaging/tessarin.desktop
# The machine-readable copyright names the licence of the LICENSE file.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tessarin/copyright)
grep -q "^License: Expat$" <<<"$copyright" && grep -q "^Copyright: 2024-2026 the Tessarin authors$" <<<"$copyright" ||
  { echo "the package's copyright does not name the MIT (Expat) licence of the Tessarin authors" >&2; exit 1; }
grep -q "^MIT License$" LICENSE || { echo "LICENSE is not the MIT licence" >&2; exit 1; }
# Qt's Swedish texts, which the window reads from Qt's own folder.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -qx " *qt6-translations-l10n" ||
  { echo "the package does not depend on qt6-translations-l10n: $(dpkg-deb -f "$deb" Depends)" >&2; exit 1; }
echo "lintian $(basename "$deb"):"
lintian --tag-display-limit 0 --fail-on error "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || { echo "lintian reports errors" >&2; exit 1; }

tmp=$(mktemp -d)
program=$tmp/root/usr/lib/tessarin
immutable=""
cleanup() {
  [ -z "$immutable" ] || chattr -i "$program" || true
  rm -rf "$tmp"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$tmp/root"
config=$tmp/config
runtime=$tmp/runtime
mkdir -p "$config"
mkdir -m 700 "$runtime"
chmod 755 "$tmp"

# The program folder made unwritable in a way that holds for root; else the
# programs run as a user without rights to it.
as=()
if chattr +i "$program" 2>/dev/null; then
  immutable=1
  echo "program folder made immutable (chattr +i)"
elif [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  chown nobody "$config" "$runtime"
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  echo "chattr +i refused here: the programs run as user nobody"
else
  [ -w "$program" ] && { echo "cannot make $program unwritable" >&2; exit 1; }
fi
before=$(ls -la --time-style=full-iso "$program")

run() { env -u DISPLAY -u WAYLAND_DISPLAY HOME="$tmp" XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$runtime" "${as[@]}" "$@"; }

version=$(run "$tmp/root/usr/bin/tessarin" --version)
[ "$version" = "Tessarin $(sed -n 's/^project(Tessarin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  { echo "tessarin --version said: $version" >&2; exit 1; }

QT_QPA_PLATFORM=offscreen TESSARIN_SELF_CHECK=1 run timeout 60 "$tmp/root/usr/bin/tessarin"
input=$config/Nordvinkel/Tessarin.ini
cmp "$input" tests/fixtures/sample_input.ini || { echo "the window wrote no sample input to $input" >&2; exit 1; }
[ "$before" = "$(ls -la --time-style=full-iso "$program")" ] || { echo "the program folder changed" >&2; exit 1; }

# Taken whole first: grep -q leaves at its match, and the rest of the help
# (more than a pipe's first write) would then meet a closed pipe.
help=$(run "$tmp/root/usr/bin/tessarin-cli" --help)
grep -qF "    $input" <<<"$help" || { echo "tessarin-cli --help does not name $input" >&2; exit 1; }
[ "$(run "$tmp/root/usr/bin/tessarin-cli" sections)" = "$(printf 'R-Test-1:200\nS-Test-1:500')" ] ||
  { echo "tessarin-cli does not read $input" >&2; exit 1; }
echo "package ok: the window wrote $input, the program folder is unchanged"
