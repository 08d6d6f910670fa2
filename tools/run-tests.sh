#!/usr/bin/env bash
# Builds everything and runs every test. Sockets are opened only inside a private
# network namespace with its own loopback, so nothing leaves this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

# Fixtures made here, not committed.
if [ -x tools/make-fixtures.sh ]; then
  tools/make-fixtures.sh build/tests/data
fi

# Fuzz targets: a clang build of the parsers, each run for a short while.
if [ -f tests/fuzz/CMakeLists.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVARKENDALE_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "$jobs"
  for f in build-fuzz/tests/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    corpus="build-fuzz/corpus/$(basename "$f")"
    mkdir -p "$corpus"
    seeds="tests/fuzz/seeds/$(basename "$f")"
    [ -d "$seeds" ] || seeds=""
    echo "fuzzing $(basename "$f")"
    "$f" -max_total_time="${FUZZ_SECONDS:-20}" -print_final_stats=0 "$corpus" $seeds 2>&1 | tail -n 3
  done
fi

exec tools/in-private-net.sh ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300
