#!/usr/bin/env bash
# A GraphQL endpoint run by graphql-js (Debian's node-graphql) under Node.js on two loopback
# ports (the second is another origin, for redirects): tests/servers/graphql_server.js.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/graphql"

case "$verb" in
start)
  [ -d /usr/share/nodejs/graphql ] && command -v node >/dev/null || { echo "[servers] graphql skipped (node-graphql missing)"; exit 0; }
  mkdir -p "$dir"
  port=$(free_port "$STATE")
  other=$(free_port "$STATE")
  NODE_PATH=/usr/share/nodejs node "$(dirname "$0")/graphql_server.js" "$port" "$other" > "$dir/server.log" 2>&1 &
  echo $! > "$dir/pid"
  wait_until 30 port_in_use "$port" || { cat "$dir/server.log"; exit 1; }
  wait_until 30 port_in_use "$other" || { cat "$dir/server.log"; exit 1; }
  export_env GRAPHQL HOST 127.0.0.1
  export_env GRAPHQL PORT "$port"
  export_env GRAPHQL USER ""
  export_env GRAPHQL PASSWORD ""
  export_env GRAPHQL EXTRA "$other"
  echo "[servers] graphql on 127.0.0.1:$port and :$other"
  ;;
stop)
  [ -e "$dir/pid" ] && kill_pidfile "$dir/pid"
  ;;
esac
