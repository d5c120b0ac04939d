#!/usr/bin/env bash
# A Redis of the streaming hub's own (REDIS_STREAMS), with requirepass and an ACL user, so a
# CLIENT PAUSE or CLIENT KILL of its tests stalls no other test.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/redis-streams"

case "$verb" in
start)
  command -v redis-server >/dev/null || { echo "[servers] redis-streams skipped (redis-server missing)"; exit 0; }
  mkdir -p "$dir"
  port=$(free_port "$STATE")
  cat > "$dir/redis.conf" <<CFG
bind 127.0.0.1
port $port
protected-mode yes
daemonize no
dir $dir
logfile $dir/server.log
save ""
appendonly no
requirepass $TEST_PASSWORD
user $TEST_USER on >$TEST_PASSWORD ~* &* +@all
user nopass on nopass ~* &* +@all
CFG
  redis-server "$dir/redis.conf" &
  echo $! > "$dir/pid"
  wait_until 20 port_in_use "$port" || { cat "$dir/server.log"; exit 1; }
  export_env REDIS_STREAMS HOST 127.0.0.1
  export_env REDIS_STREAMS PORT "$port"
  export_env REDIS_STREAMS USER "$TEST_USER"
  export_env REDIS_STREAMS PASSWORD "$TEST_PASSWORD"
  export_env REDIS_STREAMS EXTRA ""
  echo "[servers] redis-streams on 127.0.0.1:$port"
  ;;
stop)
  kill_pidfile "$dir/pid"
  ;;
esac
