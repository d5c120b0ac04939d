#!/usr/bin/env bash
# nats-server on loopback, traced (-DV) to files: open (NATS), user/password (NATS_USER) and
# token (NATS_TOKEN; its PASSWORD is the token). EXTRA is the instance's trace file.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/nats"
TOKEN='wftoken-Test1'

case "$verb" in
start)
  command -v nats-server >/dev/null || { echo "[servers] nats skipped (nats-server missing)"; exit 0; }
  mkdir -p "$dir"
  for inst in open user token; do
    port=$(free_port "$STATE")
    args=(-a 127.0.0.1 -p "$port" -DV -l "$dir/$inst.log" -P "$dir/$inst.pid")
    case "$inst" in
      user) args+=(--user "$TEST_USER" --pass "$TEST_PASSWORD"); name=NATS_USER ;;
      token) args+=(--auth "$TOKEN"); name=NATS_TOKEN ;;
      *) name=NATS ;;
    esac
    nats-server "${args[@]}" >"$dir/$inst.out" 2>&1 &
    echo $! > "$dir/$inst.pid"
    wait_until 15 port_in_use "$port" || { cat "$dir/$inst.out" "$dir/$inst.log" 2>/dev/null; exit 1; }
    export_env "$name" HOST 127.0.0.1
    export_env "$name" PORT "$port"
    export_env "$name" USER "$TEST_USER"
    export_env "$name" PASSWORD "$([ "$inst" = token ] && echo "$TOKEN" || echo "$TEST_PASSWORD")"
    export_env "$name" EXTRA "$dir/$inst.log"
    echo "[servers] nats ($inst) on 127.0.0.1:$port"
  done
  ;;
stop)
  for inst in open user token; do kill_pidfile "$dir/$inst.pid"; done
  ;;
esac
