#!/usr/bin/env bash
# Builds everything and runs all tests: installs the Debian packages, starts the test
# servers on loopback, runs ctest, and stops the servers whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# One line per phase with its seconds ("[phase] build 512 s"), so every change shows its cost;
# .ci/run gathers them.
phase_start=$(date +%s)
phase() {
  local now; now=$(date +%s)
  echo "[phase] $1 $(( now - phase_start )) s"
  phase_start=$now
}

bash scripts/install-deps.sh
phase packages

build="${WF_TEST_BUILD_DIR:-$root/build-test}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWF_BUILD_TESTS=ON -DWF_BUILD_BENCH=ON -DWF_WERROR=ON > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
phase configure
jobs=${WF_JOBS:-$(nproc)}
# The library, the programs and the tests first, then the benchmarks and the fuzz replays, so
# each shows its own cost.
ninja -C "$build" -j "$jobs" wrenfold wrenfold_tests
phase build
ninja -C "$build" -j "$jobs"
phase build-bench-fuzz

state=$(mktemp -d /tmp/wf-servers.XXXXXX)
chmod 755 "$state"
# The servers' data (about 300 MB) goes with them: every run starts its own.
cleanup() { bash tests/servers/all.sh stop "$state"; rm -rf "$state"; }
trap cleanup EXIT
bash tests/servers/all.sh start "$state"
# shellcheck disable=SC1091
. "$state/env.sh"
phase servers

export QT_QPA_PLATFORM=offscreen
status=0
# Half again as many tests as cores: a fifth of test time is spent waiting on servers, children
# and timers, which another test fills (2 cores: 293 s at -j2, 243 s at -j3).
test_jobs=${WF_TEST_JOBS:-$(( jobs + (jobs + 1) / 2 ))}
ctest --test-dir "$build" -j "$test_jobs" --output-on-failure --timeout 300 "$@" || status=$?
phase tests

# ctest counts a test skipped for a missing server as passed in its percentage: say how many
# there were, by server, and fail on CI, where every server must run.
missing=$(awk '/^[0-9]+\/[0-9]+ Testing: /{name=$3}
  /is not running/ && !(name in seen) {
    seen[name]=1; n++
    s=$0; sub(/.*test server (for )?/, "", s); sub(/ .*/, "", s); by[s]++
  }
  END { printf "%d", n; for (s in by) printf " %s:%d", s, by[s] }' "$build/Testing/Temporary/LastTest.log" 2>/dev/null || echo 0)
count=${missing%% *}
echo "[test] skipped for a missing server: ${count:-0}${missing#"$count"}"
if [ "${CI:-}" = "true" ] && [ "${count:-0}" -gt 0 ]; then status=1; fi
exit "$status"
