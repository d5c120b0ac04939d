#!/usr/bin/env bash
# Two httpbin echo servers on loopback (Debian's python3-httpbin): the second port is another
# origin, for redirects that leave the first one.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/httpbin"

case "$verb" in
start)
  /usr/bin/python3 -c "import httpbin" 2>/dev/null || { echo "[servers] httpbin skipped (python3-httpbin missing)"; exit 0; }
  mkdir -p "$dir"
  port=$(free_port "$STATE")
  other=$(free_port "$STATE")
  for p in "$port" "$other"; do
    /usr/bin/python3 -m httpbin.core --host 127.0.0.1 --port "$p" > "$dir/server-$p.log" 2>&1 &
    echo $! > "$dir/pid-$p"
  done
  for p in "$port" "$other"; do
    wait_until 30 port_in_use "$p" || { cat "$dir/server-$p.log"; exit 1; }
  done
  export_env HTTPBIN HOST 127.0.0.1
  export_env HTTPBIN PORT "$port"
  export_env HTTPBIN USER ""
  export_env HTTPBIN PASSWORD ""
  export_env HTTPBIN EXTRA "$other"
  echo "[servers] httpbin on 127.0.0.1:$port and :$other"
  ;;
stop)
  for f in "$dir"/pid-*; do [ -e "$f" ] && kill_pidfile "$f"; done
  ;;
esac
