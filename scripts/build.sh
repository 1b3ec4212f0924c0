#!/bin/sh
# Configures and builds into build/. TARNFLY_WERROR=ON (as scripts/test.sh
# sets it) makes every compiler warning an error.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNFLY_WERROR="${TARNFLY_WERROR:-OFF}" >/dev/null
cmake --build build -j"$(nproc)"
