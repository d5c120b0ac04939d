#!/usr/bin/env bash
# Redis on loopback with a password (requirepass) and an ACL user wftest, and a second one
# without a password (REDIS_OPEN) for the Redis client tool's tests.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/redis_common.sh"
dir="$STATE/redis"

case "$verb" in
start)
  start_redis redis REDIS "$dir" "pidfile $dir/pid"
  open_port=$(free_port "$STATE")
  redis-server --bind 127.0.0.1 --port "$open_port" --save "" --appendonly no --daemonize no \
    --dir "$dir" --logfile "$dir/open.log" &
  echo $! > "$dir/open.pid"
  wait_until 20 port_in_use "$open_port" || { cat "$dir/open.log"; exit 1; }
  export_env REDIS_OPEN HOST 127.0.0.1
  export_env REDIS_OPEN PORT "$open_port"
  echo "[servers] redis (no password) on 127.0.0.1:$open_port"
  ;;
stop)
  kill_pidfile "$dir/open.pid"
  kill_pidfile "$dir/pid"
  ;;
esac
