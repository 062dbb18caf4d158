#!/usr/bin/env bash
# The Windows build, checked under wine64:
#  1. cross-builds the core, the command line, their tests and the window
#     (Tessarin.exe, with Qt for MinGW-w64 from ../shared/qt6-mingw) with MinGW-w64;
#     GoogleTest is built from Debian's source with the same compiler;
#  2. runs the core and command-line tests, and the window's registry test,
#     with ctest under wine64, in a wine prefix made for this run, on an Xvfb
#     display of its own;
#  3. packs the Windows zip and installer (scripts/package.sh zip installer),
#     unpacks the zip into another empty prefix, runs tessarin-cli.exe grid on
#     the sample input there and compares the script with the Linux build's,
#     byte for byte (header line 2, the date and user, and the folder in line 3
#     excepted); unpacks it again into C:\Инструменты (a name code page 1252
#     cannot spell) and starts the window there (TESSARIN_SELF_CHECK=1): it
#     finds its help page and writes its input file beside itself, which
#     tessarin-cli.exe then names and reads;
#  4. in a third empty prefix runs the installer silently (/S), checks the
#     program folder, the Start-menu entry, the Uninstall key (EstimatedSize
#     among its values), the install folder it records, and that its finish
#     page starts the window through the shell; runs the installed
#     tessarin-cli.exe on an input file in the user's folder against the Linux
#     build; starts the installed window on the Xvfb display, its program
#     folder writable as an administrator's (and wine's) is, lets the focus
#     leave its input pane and closes it (TESSARIN_SELF_CHECK=1), with the
#     AppData folder moved to C:\users\Łukasz\AppData\Roaming: the input file is
#     C:\users\Łukasz\AppData\Roaming\Nordvinkel\Tessarin.ini for the window and
#     tessarin-cli.exe (also with the program folder unwritable, chattr +i),
#     no name holds "?", and the program folder is as installed; a copy of the
#     installed folder is portable again; then uninstalls silently: program
#     folder, Start-menu entry, Uninstall key and the empty
#     HKLM\Software\Nordvinkel gone, the user's files kept.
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
# A start of wine now and then ends at once with nothing run (a test program
# "failed" in 0.01 s without a line of output, once in a few runs of this
# stage, never when run again). The tests that failed run once more, so that
# such a start does not fail the stage; a failure of a test itself comes
# back the second time, and both runs stay in the log.
if ! ctest --test-dir "$win/window" --output-on-failure -j"$jobs"; then
  echo "== Under wine again, the test programs that failed"
  ctest --test-dir "$win/window" --output-on-failure --rerun-failed
fi
echo "Windows build and tests took $((SECONDS - begin)) s"

# The window is a GUI program (no console opens beside it), the command line a console one.
objdump=x86_64-w64-mingw32-objdump
[[ $("$objdump" -p "$win/window/Tessarin.exe") == *"(Windows GUI)"* ]] || { echo "Tessarin.exe is not a GUI program"; exit 1; }
[[ $("$objdump" -p "$win/window/tessarin-cli.exe") == *"(Windows CUI)"* ]] || { echo "tessarin-cli.exe is not a console program"; exit 1; }

echo "== The Windows zip in an empty wine prefix, against the Linux build"
scripts/package.sh zip installer
zip=$(ls "$root"/dist/tessarin-*-windows-x86_64.zip)
[ -x build/tessarin-cli ] || { cmake -S . -B build >/dev/null && cmake --build build -j"$jobs" --target tessarin-cli; }
check=$win/zip-check
rm -rf "$check"
mkdir -p "$check/linux"
NewPrefix "$check/prefix"
drive=$WINEPREFIX/drive_c
(cd "$drive" && LC_ALL=C.UTF-8 cmake -E tar xf "$zip")
for f in LÄSMIG.txt licenses/Tessarin.txt licenses/Qt.txt licenses/LGPL-3.txt licenses/MinGW-w64-runtime.txt \
  translations/qt_sv.qm; do
  [ -f "$drive/Tessarin/$f" ] || { echo "the zip holds no $f"; exit 1; }
done
cmp -s "$drive/Tessarin/translations/qt_sv.qm" /usr/share/qt6/translations/qt_sv.qm ||
  { echo "the zip's translations/qt_sv.qm is not Qt's Swedish catalogue"; exit 1; }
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
# No name holds "?": a name that went through code page 1252 on its way.
NoQuestionMarks() {
  local odd
  odd=$(find "$drive" -name '*\?*' | head -n 5)
  [ -z "$odd" ] || { echo "$1: names with \"?\": $odd"; exit 1; }
}
# The zip unpacked into a folder whose name code page 1252 cannot spell. The
# names go to wine as UTF-8, whatever the caller's locale.
tools=$drive/Инструменты/Tessarin
mkdir -p "$drive/Инструменты"
(cd "$drive/Инструменты" && LC_ALL=C.UTF-8 cmake -E tar xf "$zip")
[ ! -e "$tools/Tessarin.ini" ] || { echo "zip check: the zip holds a Tessarin.ini"; exit 1; }
toolsWin='C:\Инструменты\Tessarin'
# The window finds its help page through the folder's name (a missing page
# fails the self-check) and writes its input file beside itself, the folder
# being writable.
if ! (cd "$drive" && env -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 TESSARIN_SELF_CHECK=1 timeout 120 \
        "$wine64" "$toolsWin\Tessarin.exe" >"$check/window.out" 2>&1); then
  echo "zip check: the window in C:\Инструменты failed:"; cat "$check/window.out"; exit 1
fi
"$wineserver" -w
[ -f "$tools/Tessarin.ini" ] ||
  { echo "zip check: the window in C:\Инструменты wrote no Tessarin.ini beside itself: $(ls "$tools")"; exit 1; }
[ -z "$(find "$drive/users" -path '*/Nordvinkel/*')" ] ||
  { echo "zip check: the window in C:\Инструменты wrote into the user's folder: $(find "$drive/users" -path '*/Nordvinkel/*')"; exit 1; }
# The command line's default input file is the same one, and it reads it.
LC_ALL=C.UTF-8 "$wine64" "$toolsWin\tessarin-cli.exe" --help | tr -d '\r' >"$check/help.out"
grep -qxF "    $toolsWin\Tessarin.ini" "$check/help.out" ||
  { echo "zip check: tessarin-cli.exe in C:\Инструменты names another input file:"; grep -F .ini "$check/help.out"; exit 1; }
LC_ALL=C.UTF-8 "$wine64" "$toolsWin\tessarin-cli.exe" sections >"$check/sections.out" 2>"$check/sections.err"
[ ! -s "$check/sections.err" ] && [ -s "$check/sections.out" ] ||
  { echo "zip check: tessarin-cli.exe in C:\Инструменты does not read its Tessarin.ini:"; cat "$check/sections.err"; exit 1; }
NoQuestionMarks "zip check"
echo "zip check: in C:\Инструменты the window finds its help page and keeps $toolsWin\Tessarin.ini"

echo "== The installer in an empty wine prefix: install, use, uninstall, all silent"
setup=$(ls "$root"/dist/tessarin-*-windows-x86_64-setup.exe)
icheck=$win/installer-check
# A folder made unwritable with chattr +i (even for root) is made writable
# again before it is removed, however the run ends.
Unfreeze() { [ -n "${frozen:-}" ] && chattr -i "$frozen" 2>/dev/null; frozen=""; }
trap 'Unfreeze; "$wineserver" -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
chattr -i "$icheck/prefix/drive_c/Program Files/Tessarin" 2>/dev/null || true  # left by a run cut short
rm -rf "$icheck"
mkdir -p "$icheck"
NewPrefix "$icheck/prefix"
drive=$WINEPREFIX/drive_c
Unix() { "$wine64" winepath -u "$1" 2>/dev/null; }
WinEnv() { "$wine64" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
"$wine64" "$setup" /S
"$wineserver" -w
program=$drive/'Program Files/Tessarin'
for f in Tessarin.exe tessarin-cli.exe Qt6Core.dll platforms/qwindows.dll help/index.html LÄSMIG.txt README.txt Uninstall.exe \
  licenses/Tessarin.txt licenses/Qt.txt licenses/LGPL-3.txt licenses/GPL-3.txt licenses/MinGW-w64-GCC.txt \
  licenses/MinGW-w64-runtime.txt translations/qt_sv.qm; do
  [ -f "$program/$f" ] || { echo "installer check: $f is not in Program Files\Tessarin"; exit 1; }
done
mapfile -t shortcuts < <(find "$drive" -path '*/Start Menu/Programs/Tessarin/Tessarin.lnk')
[ ${#shortcuts[@]} -eq 1 ] || { echo "installer check: no Start-menu shortcut Tessarin"; exit 1; }
uninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessarin Install'
"$wine64" reg query "$uninstallKey" /v UninstallString >/dev/null 2>&1 ||
  { echo "installer check: no Uninstall key"; exit 1; }
for value in NoModify NoRepair; do
  "$wine64" reg query "$uninstallKey" /v "$value" 2>/dev/null | tr -d '\r' | grep -Eq "$value +REG_DWORD +0x1$" ||
    { echo "installer check: $value is not the DWORD 1"; exit 1; }
done
# The size Windows lists, in KB: what the program folder holds.
estimated=$("$wine64" reg query "$uninstallKey" /v EstimatedSize 2>/dev/null | tr -d '\r' |
  sed -n 's/^ *EstimatedSize *REG_DWORD *0x\([0-9a-fA-F]*\)$/\1/p')
[ -n "$estimated" ] || { echo "installer check: no DWORD EstimatedSize"; exit 1; }
estimated=$((16#$estimated))
actual=$(du -sk --apparent-size "$program" | cut -f1)
[ "$estimated" -ge $((actual * 9 / 10)) ] && [ "$estimated" -le $((actual * 11 / 10)) ] ||
  { echo "installer check: EstimatedSize is $estimated KB, the folder holds $actual KB"; exit 1; }
# The install folder the installer records, by which the program knows itself installed.
vendorKey='HKLM\Software\Nordvinkel'
"$wine64" reg query "$vendorKey\Tessarin Install" /ve 2>/dev/null | tr -d '\r' |
  grep -Eq 'REG_SZ +C:\\Program Files\\Tessarin$' || { echo "installer check: no install folder recorded"; exit 1; }
# The finish page's "Run Tessarin" starts the window through the shell, as the
# user signed in rather than with the installer's administrator rights.
nsi=$win/installer.nsi
grep -qxF '!define MUI_FINISHPAGE_RUN_FUNCTION RunTessarinAsUser' "$nsi" &&
  grep -qxF "  Exec '\"\$WINDIR\\explorer.exe\" \"\$INSTDIR\\Tessarin.exe\"'" "$nsi" &&
  ! grep -q 'MUI_FINISHPAGE_RUN "' "$nsi" ||
  { echo "installer check: the finish page does not start the window through the shell:"; grep -n FINISHPAGE_RUN "$nsi"; exit 1; }
grep -q "MIT License" "$program/licenses/Tessarin.txt" && grep -q "LESSER GENERAL PUBLIC LICENSE" "$program/licenses/LGPL-3.txt" ||
  { echo "installer check: the licences in Program Files\Tessarin\licenses are not the texts"; exit 1; }
echo "installer check: installed into Program Files\Tessarin ($estimated KB), Start-menu shortcut, Uninstall key, licences"
Snapshot() { (cd "$program" && find . -type f -print0 | sort -z | xargs -0 sha1sum; find . | sort); }
Snapshot >"$icheck/program.before"

# The installed command line on an input file in the user's folder.
profile=$(WinEnv USERPROFILE)
mine=$(Unix "$profile")/'Mina ritningar'
mkdir -p "$mine"
cp tests/fixtures/sample_input.ini "$mine/indata.ini"
"$wine64" 'C:\Program Files\Tessarin\tessarin-cli.exe' "${args[@]}" --input "$profile\Mina ritningar\indata.ini" \
  --folder "$profile\Mina ritningar" >"$icheck/cli.out"
if cmp <(Comparable "$mine/$name") <(Comparable "$check/linux/$name"); then
  echo "installer check: the installed tessarin-cli.exe writes the Linux build's script"
else
  echo "installer check: the installed tessarin-cli.exe wrote a different script ($(cat "$icheck/cli.out"))"
  exit 1
fi

# The installed window as an administrator has it, and wine: the program
# folder is writable, yet the input goes to the user's own file. The AppData
# known folder is moved to a profile whose name code page 1252 cannot spell.
# %APPDATA% stays the old folder in this session: the programs must ask for
# the known folder, and nothing may land in the old one.
oldAppdata=$(Unix "$(WinEnv APPDATA)")
appdataWin='C:\users\Łukasz\AppData\Roaming'
appdata=$drive/users/Łukasz/AppData/Roaming
mkdir -p "$appdata"
LC_ALL=C.UTF-8 "$wine64" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
  /v AppData /t REG_EXPAND_SZ /d "$appdataWin" /f >/dev/null 2>&1 || { echo "installer check: cannot move AppData"; exit 1; }
MayWrite() { local probe=$1/.probe; touch "$probe" 2>/dev/null && rm -f "$probe"; }
MayWrite "$program" || { echo "installer check: the program folder is not writable here"; exit 1; }
# The command line's default input file, before the window has written it.
CliInputFile() {
  "$wine64" "$1\tessarin-cli.exe" --help | tr -d '\r' | grep -xF "    $2" >/dev/null ||
    { echo "installer check: $1\tessarin-cli.exe names another input file than $2:";
      "$wine64" "$1\tessarin-cli.exe" --help | grep -F .ini; exit 1; }
}
CliInputFile 'C:\Program Files\Tessarin' "$appdataWin\Nordvinkel\Tessarin.ini"
# TESSARIN_SELF_CHECK=1: once the window is up, the focus leaves the input
# pane as with Tab, and the window closes; an error it meets goes to stderr
# and makes the status 1.
if ! (cd "$drive" && env -u QT_QPA_PLATFORM TESSARIN_SELF_CHECK=1 timeout 120 \
        "$wine64" 'C:\Program Files\Tessarin\Tessarin.exe' >"$icheck/window.out" 2>&1); then
  echo "installer check: the installed window failed:"; cat "$icheck/window.out"; exit 1
fi
"$wineserver" -w
# The user's own input file, never the program folder's.
[ -f "$appdata/Nordvinkel/Tessarin.ini" ] ||
  { echo "installer check: leaving the input pane wrote no $appdataWin\Nordvinkel\Tessarin.ini:"; find "$drive/users"; exit 1; }
[ ! -e "$program/Tessarin.ini" ] || { echo "installer check: the window wrote Program Files\Tessarin\Tessarin.ini"; exit 1; }
[ ! -e "$oldAppdata/Nordvinkel" ] ||
  { echo "installer check: the window wrote into the old AppData folder: $(find "$oldAppdata/Nordvinkel")"; exit 1; }
NoQuestionMarks "installer check"
# The command line now reads that file (no line on stderr about reading another).
"$wine64" 'C:\Program Files\Tessarin\tessarin-cli.exe' sections >"$icheck/sections.out" 2>"$icheck/sections.err"
[ ! -s "$icheck/sections.err" ] && [ -s "$icheck/sections.out" ] ||
  { echo "installer check: tessarin-cli.exe does not read the window's input file:"; cat "$icheck/sections.err"; exit 1; }
Snapshot >"$icheck/program.after"
cmp -s "$icheck/program.before" "$icheck/program.after" ||
  { echo "installer check: the window changed the program folder:"; diff "$icheck/program.before" "$icheck/program.after"; exit 1; }
# As a user without write access to Program Files has it: the same file.
if chattr +i "$program" 2>/dev/null; then
  frozen=$program
  CliInputFile 'C:\Program Files\Tessarin' "$appdataWin\Nordvinkel\Tessarin.ini"
  Unfreeze
else
  echo "installer check: chattr +i does not work on this file system; an unwritable program folder is not tried"
fi
echo "installer check: the installed window and tessarin-cli.exe keep their input in $appdataWin\Nordvinkel\Tessarin.ini"
# A copy of the installed folder is no installed copy: portable again.
mkdir -p "$drive/Kopia"
cp -r "$program" "$drive/Kopia/Tessarin"
CliInputFile 'C:\Kopia\Tessarin' 'C:\Kopia\Tessarin\Tessarin.ini'
rm -rf "$drive/Kopia"
echo "installer check: a copy of the installed folder keeps its input beside itself"

"$wine64" 'C:\Program Files\Tessarin\Uninstall.exe' /S
# The uninstaller copies itself away and returns at once; the copy does the work.
"$wineserver" -w
[ ! -e "$program" ] || { echo "installer check: the uninstaller left $(find "$program" | head -n 5)"; exit 1; }
[ -z "$(find "$drive" -path '*/Start Menu/Programs/Tessarin*')" ] || { echo "installer check: the Start-menu entry stays"; exit 1; }
! "$wine64" reg query "$uninstallKey" >/dev/null 2>&1 || { echo "installer check: the Uninstall key stays"; exit 1; }
! "$wine64" reg query "$vendorKey" >/dev/null 2>&1 || { echo "installer check: $vendorKey stays"; exit 1; }
[ -f "$mine/indata.ini" ] && [ -f "$mine/$name" ] || { echo "installer check: the uninstaller took the user's files"; exit 1; }
if [ -n "$appdata" ] && [ -d "$appdata/Nordvinkel" ]; then
  [ -f "$appdata/Nordvinkel/Tessarin.ini" ] || { echo "installer check: the uninstaller took the user's input file"; exit 1; }
fi
echo "installer check: uninstalled; the user's files stay"
echo "Windows stage took $((SECONDS - begin)) s"
