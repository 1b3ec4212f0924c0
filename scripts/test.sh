#!/bin/sh
# Installs what is needed, builds, and runs every test.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure)
# The fuzz targets: a short fixed time each, from their seed corpus.
sh scripts/fuzz.sh 15
