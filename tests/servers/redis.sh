#!/usr/bin/env bash
# Redis on loopback with a password (requirepass) and an ACL user wftest, and a second one
# without a password (REDIS_OPEN) for the Redis client tool's tests.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/redis"

case "$verb" in
start)
  command -v redis-server >/dev/null || { echo "[servers] redis skipped (redis-server missing)"; exit 0; }
  mkdir -p "$dir"
  port=$(free_port "$STATE")
  cat > "$dir/redis.conf" <<CFG
bind 127.0.0.1
port $port
protected-mode yes
daemonize no
dir $dir
pidfile $dir/pid
logfile $dir/server.log
save ""
appendonly no
requirepass $TEST_PASSWORD
user $TEST_USER on >$TEST_PASSWORD ~* &* +@all
CFG
  redis-server "$dir/redis.conf" &
  echo $! > "$dir/pid"
  wait_until 20 port_in_use "$port" || { cat "$dir/server.log"; exit 1; }
  export_env REDIS HOST 127.0.0.1
  export_env REDIS PORT "$port"
  export_env REDIS USER "$TEST_USER"
  export_env REDIS PASSWORD "$TEST_PASSWORD"
  export_env REDIS EXTRA ""
  echo "[servers] redis on 127.0.0.1:$port"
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
