#!/usr/bin/env bash
# Runs a command on a desktop of its own: an X server (Xvfb) of 1920 x 1080
# with a real window manager (openbox), which frames windows and places them
# as a user's desktop does. Qt's xcb platform at the scale given.
#   on_desktop.sh SCALE COMMAND [ARGS...]
# Needs Xvfb and openbox (scripts/setup.sh test installs them).
set -euo pipefail
scale=$1
shift
tmp=$(mktemp -d)
xpid="" wmpid=""
cleanup() {
  [ -z "$wmpid" ] || kill "$wmpid" 2>/dev/null || true
  [ -z "$xpid" ] || kill "$xpid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
# A free display number, chosen by the server itself.
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xpid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n 1 "$tmp/display")
# openbox runs its start-up command once it manages the screen.
HOME=$tmp XDG_CONFIG_HOME=$tmp/config openbox --startup "touch $tmp/wm-ready" >"$tmp/openbox.log" 2>&1 &
wmpid=$!
for _ in $(seq 100); do [ -e "$tmp/wm-ready" ] && break; sleep 0.1; done
[ -e "$tmp/wm-ready" ] || { echo "openbox did not start:"; cat "$tmp/openbox.log"; exit 1; }
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$@"
