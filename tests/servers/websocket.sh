#!/usr/bin/env bash
# The WebSocket peer (tests/servers/ws_server.py on Debian's python3-websockets): ws on PORT,
# wss on EXTRA's first field with a certificate for 127.0.0.1 signed by a CA made here (its file
# is EXTRA's second field), and the folder where /record writes close codes (third field).
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/websocket"
here="$(cd "$(dirname "$0")" && pwd)"

case "$verb" in
start)
  /usr/bin/python3 -c "import websockets" 2>/dev/null || { echo "[servers] websocket skipped (python3-websockets missing)"; exit 0; }
  mkdir -p "$dir/records"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Wrenfold test CA" \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" >/dev/null 2>&1
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$dir/server.key" -out "$dir/server.csr" >/dev/null 2>&1
  printf 'subjectAltName=IP:127.0.0.1\n' > "$dir/san.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial -days 2 \
    -extfile "$dir/san.ext" -out "$dir/server.pem" >/dev/null 2>&1
  port=$(free_port "$STATE")
  tls=$(free_port "$STATE")
  /usr/bin/python3 "$here/ws_server.py" "$port" "$tls" "$dir/server.pem" "$dir/server.key" "$dir/records" \
    > "$dir/server.log" 2>&1 &
  echo $! > "$dir/pid"
  wait_until 30 port_in_use "$port" || { cat "$dir/server.log"; exit 1; }
  wait_until 30 port_in_use "$tls" || { cat "$dir/server.log"; exit 1; }
  export_env WEBSOCKET HOST 127.0.0.1
  export_env WEBSOCKET PORT "$port"
  export_env WEBSOCKET USER ""
  export_env WEBSOCKET PASSWORD ""
  export_env WEBSOCKET EXTRA "$tls:$dir/ca.pem:$dir/records"
  echo "[servers] websocket on 127.0.0.1:$port (wss :$tls)"
  ;;
stop)
  kill_pidfile "$dir/pid"
  ;;
esac
