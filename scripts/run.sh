#!/bin/sh
# Installs what is needed, builds, and starts Tarnfly in a working folder made
# from the sample (work/, created on the first run and kept afterwards).
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
sh scripts/install-deps.sh
sh scripts/build.sh

if [ ! -d work ]; then
    cp -r sample work
fi

# The browser engine refuses to start as root unless its sandbox is off.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --disable-background-timer-throttling"

cd work
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No display: run on a virtual one, so the program can still be tried
    # and screenshotted (e.g. with `xwd -root -display :99`).
    n=99
    while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    echo "No display found: running on the virtual display :$n (Xvfb)."
    exec xvfb-run -n "$n" -s "-screen 0 1024x768x24" "$ROOT/build/tarnfly"
fi
exec "$ROOT/build/tarnfly"
