#!/usr/bin/env bash
# rabbitmq-server on loopback with a private node name, node, distribution and epmd ports,
# and its database and logs in the state folder. User guest (allowed from loopback).
# EXTRA holds the node's pid file.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/rabbitmq"

case "$verb" in
start)
  [ -x /usr/lib/rabbitmq/bin/rabbitmq-server ] || command -v rabbitmq-server >/dev/null ||
    { echo "[servers] rabbitmq skipped (rabbitmq-server missing)"; exit 0; }
  bin=/usr/lib/rabbitmq/bin
  [ -x "$bin/rabbitmq-server" ] || bin="$(dirname "$(command -v rabbitmq-server)")"
  mkdir -p "$dir/mnesia" "$dir/log"
  port=$(free_port "$STATE"); dist=$(free_port "$STATE"); epmd=$(free_port "$STATE")
  cat > "$dir/env.sh" <<ENV
export HOME='$dir'
export RABBITMQ_NODENAME='wf$port@localhost'
export RABBITMQ_NODE_IP_ADDRESS=127.0.0.1
export RABBITMQ_NODE_PORT=$port
export RABBITMQ_DIST_PORT=$dist
export ERL_EPMD_PORT=$epmd
export ERL_EPMD_ADDRESS=127.0.0.1
export RABBITMQ_MNESIA_BASE='$dir/mnesia'
export RABBITMQ_LOG_BASE='$dir/log'
export RABBITMQ_PID_FILE='$dir/pid'
export RABBITMQ_ENABLED_PLUGINS_FILE='$dir/enabled_plugins'
export RABBITMQ_CONFIG_FILE='$dir/rabbitmq'
export RABBITMQ_ADVANCED_CONFIG_FILE='$dir/advanced.config'
export RABBITMQ_CONF_ENV_FILE='$dir/rabbitmq-env.conf'
ENV
  echo "[]." > "$dir/enabled_plugins"
  echo "[]." > "$dir/advanced.config"
  : > "$dir/rabbitmq-env.conf"
  printf 'listeners.tcp.default = 127.0.0.1:%s\nloopback_users.guest = true\n' "$port" > "$dir/rabbitmq.conf"
  echo "dist-$port" > "$dir/.erlang.cookie"; chmod 600 "$dir/.erlang.cookie"
  ( . "$dir/env.sh"; exec setsid "$bin/rabbitmq-server" >"$dir/stdout.log" 2>&1 ) &
  echo $! > "$dir/launcher.pid"
  wait_until 40 port_in_use "$port" || { tail -30 "$dir/stdout.log"; exit 1; }
  export_env RABBITMQ HOST 127.0.0.1
  export_env RABBITMQ PORT "$port"
  export_env RABBITMQ USER guest
  export_env RABBITMQ PASSWORD guest
  export_env RABBITMQ EXTRA "$dir/pid"
  echo "[servers] rabbitmq on 127.0.0.1:$port"
  ;;
stop)
  if [ -f "$dir/launcher.pid" ]; then
    pid=$(cat "$dir/launcher.pid")
    kill -TERM -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -KILL -- "-$pid" 2>/dev/null || true
    rm -f "$dir/launcher.pid"
  fi
  ;;
esac
