#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs the ones named (all when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DWF_BUILD_TESTS=OFF -DWF_BUILD_BENCH=ON > /dev/null
ninja -C build-bench
for b in build-bench/bench/*_bench; do
  name=$(basename "$b")
  if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx "$name"; then "$b"; fi
done
