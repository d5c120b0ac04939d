#!/usr/bin/env bash
# Builds everything and runs all tests: installs the Debian packages, starts the test
# servers on loopback, runs ctest, and stops the servers whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

build="${WF_TEST_BUILD_DIR:-$root/build-test}"
start=$(date +%s)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWF_BUILD_TESTS=ON -DWF_BUILD_BENCH=ON -DWF_WERROR=ON > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
jobs=${WF_JOBS:-$(nproc)}
ninja -C "$build" -j "$jobs"
echo "[test] build took $(( $(date +%s) - start )) s"

state=$(mktemp -d /tmp/wf-servers.XXXXXX)
chmod 755 "$state"
cleanup() { bash tests/servers/all.sh stop "$state"; }
trap cleanup EXIT
bash tests/servers/all.sh start "$state"
# shellcheck disable=SC1091
. "$state/env.sh"

export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 "$@" || status=$?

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
