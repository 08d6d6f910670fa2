#!/usr/bin/env bash
# Builds and runs every benchmark; each prints the figures it is there for.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
[ -x tools/make-fixtures.sh ] && tools/make-fixtures.sh build/tests/data
for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  tools/in-private-net.sh "$b" "$@"
done
