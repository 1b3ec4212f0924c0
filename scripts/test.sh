#!/bin/sh
# Installs what is needed, builds, and runs every test; then builds the tests
# again with AddressSanitizer and UBSan (in build-asan) and runs them there,
# and runs the fuzz targets. Each step is one block below; add further checks
# as further steps.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Every build here treats compiler warnings as errors.
export TARNFLY_WERROR=ON

step() { printf '\n== %s\n' "$*"; }

step "packages"
sh scripts/install-deps.sh

step "platform layer order"
sh scripts/check-layers.sh

step "build and test"
sh scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure)

step "AddressSanitizer and UBSan build and test"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNFLY_SANITIZE=ON -DTARNFLY_BENCH=OFF \
    -DTARNFLY_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure)

step "fuzz targets"
# A short fixed time each, from their seed corpus.
sh scripts/fuzz.sh 15
