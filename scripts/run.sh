#!/usr/bin/env bash
# Builds and starts the application. Without a display it starts a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWF_BUILD_TESTS=OFF -DWF_BUILD_BENCH=OFF > /dev/null
ninja -C build -j "${WF_JOBS:-$(nproc)}" wrenfold

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  display=":${WF_XVFB_DISPLAY:-99}"
  Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp > /tmp/wrenfold-xvfb.log 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY="$display"
  sleep 1
  echo "[run] no display found; started Xvfb on $DISPLAY"
fi
build/runner/wrenfold "$@"
