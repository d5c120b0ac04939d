#!/usr/bin/env bash
# Fuzzes one target of fuzz/ with libFuzzer for a while: scripts/fuzz.sh <name> [seconds].
# Builds in build-fuzz with clang, AddressSanitizer and UndefinedBehaviorSanitizer (the app
# library instrumented for coverage too), on a copy of the target's seeds so the checked-in
# corpus stays small. Crash inputs land in build-fuzz/fuzz-runs/<name>/.
set -euo pipefail

name="${1:-}"
seconds="${2:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "$name" ] || [ ! -f "$root/fuzz/${name}_fuzz.cpp" ]; then
  echo "usage: $0 <name> [seconds]; names:" >&2
  (cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//' | sed 's/^/  /') >&2
  exit 2
fi
if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
  # libFuzzer comes with clang, which only fuzzing needs.
  echo "[fuzz] installing clang" >&2
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang
fi

build="$root/build-fuzz"
if [ ! -f "$build/build.ninja" ]; then
  san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$san -fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="$san -fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san" \
    -DWF_FUZZ_ENGINE=libfuzzer -DWF_BUILD_TESTS=OFF -DWF_BUILD_BENCH=OFF -DWF_BUILD_FUZZ=ON
fi
ninja -C "$build" -j"${WF_FUZZ_JOBS:-3}" "${name}_fuzz"

runs="$build/fuzz-runs/$name"
mkdir -p "$runs/corpus"
cp -n "$root/fuzz/corpus/$name/"* "$runs/corpus/" 2>/dev/null || true
cd "$runs"
# Leaks are checked per input; a run ends at the first fault, its input written here.
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
QT_QPA_PLATFORM=offscreen \
  "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$runs/" corpus
