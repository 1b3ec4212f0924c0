#!/bin/sh
# Installs the Debian packages Tarnfly needs to build, run and test.
# Safe to run again: it only calls apt-get when something is missing.
set -eu

PACKAGES="g++ cmake ninja-build pkg-config
qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin
libgl-dev libcurl4-openssl-dev libssl-dev curl libgtest-dev libgmock-dev
xvfb xauth libxtst-dev fonts-dejavu-core fonts-liberation2 ca-certificates
clang libclang-rt-14-dev"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "Installing:$missing"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
