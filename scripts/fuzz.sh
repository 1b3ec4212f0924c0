#!/bin/sh
# Builds the libFuzzer targets (tests/fuzz/) with clang into build-fuzz/ and
# runs each for a fixed time from its seed corpus in tests/fuzz/corpus/<name>.
#   sh scripts/fuzz.sh            15 seconds each (as CI runs them)
#   sh scripts/fuzz.sh 3600       an hour each
#   sh scripts/fuzz.sh 600 sitepage   one target
# New inputs that find new paths go to build-fuzz/corpus/<name>, never into
# the repository's seeds; a failing input is written as build-fuzz/crash-*.
# With TARNFLY_WERROR=ON (as scripts/test.sh sets it) warnings are errors.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
SECONDS_EACH="${1:-15}"
ONLY="${2:-}"

warnings="-Wall -Wextra"
[ "${TARNFLY_WERROR:-OFF}" != ON ] || warnings="$warnings -Werror"
cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$warnings" >/dev/null
cmake --build build-fuzz -j2

status=0
for exe in build-fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    name="${exe#build-fuzz/fuzz_}"
    [ -z "$ONLY" ] || [ "$ONLY" = "$name" ] || continue
    work="build-fuzz/corpus/$name"
    mkdir -p "$work"
    set -- -max_total_time="$SECONDS_EACH" -print_final_stats=0 -artifact_prefix="$ROOT/build-fuzz/" "$work"
    [ -d "tests/fuzz/corpus/$name" ] && set -- "$@" "tests/fuzz/corpus/$name"
    [ -f "tests/fuzz/$name.dict" ] && set -- -dict="tests/fuzz/$name.dict" "$@"
    echo "fuzzing $name for ${SECONDS_EACH}s"
    if ! "$exe" "$@" >"build-fuzz/$name.log" 2>&1; then
        echo "fuzz target $name FAILED:"
        tail -n 40 "build-fuzz/$name.log"
        status=1
    else
        tail -n 1 "build-fuzz/$name.log"
    fi
done
exit $status
