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
    # and pictured from another shell, which needs the display's number and
    # its authority file (README: "Screenshots").
    n=99
    while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    auth="$ROOT/build/xvfb-$n.auth"
    rm -f "$auth"
    echo "No display found: running on the virtual display :$n (Xvfb)."
    echo "From another shell:  export DISPLAY=:$n XAUTHORITY=$auth"
    exec xvfb-run -n "$n" -f "$auth" -s "-screen 0 1024x768x24" "$ROOT/build/tarnfly"
fi
exec "$ROOT/build/tarnfly"
