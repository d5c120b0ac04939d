#!/usr/bin/env bash
# mosquitto on loopback: an anonymous listener (MOSQUITTO), one with a password file
# (MOSQUITTO_AUTH) and a TLS listener whose certificate, from a test CA, names only
# DNS:localhost (MOSQUITTO_TLS; EXTRA is the CA file). Everything is logged to STATE/mosquitto/log.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/mosquitto"

case "$verb" in
start)
  command -v mosquitto >/dev/null || { echo "[servers] mosquitto skipped (mosquitto missing)"; exit 0; }
  mkdir -p "$dir"
  open_port=$(free_port "$STATE"); auth_port=$(free_port "$STATE"); tls_port=$(free_port "$STATE")
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Wrenfold broker test CA" \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" >/dev/null 2>&1
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$dir/server.key" -out "$dir/server.csr" >/dev/null 2>&1
  printf 'subjectAltName=DNS:localhost\n' > "$dir/san.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial -days 2 \
    -extfile "$dir/san.ext" -out "$dir/server.pem" >/dev/null 2>&1
  : > "$dir/passwd"
  mosquitto_passwd -b "$dir/passwd" "$TEST_USER" "$TEST_PASSWORD" >/dev/null 2>&1
  chmod 600 "$dir/passwd" "$dir/server.key"
  cat > "$dir/mosquitto.conf" <<CFG
user $(id -un)
per_listener_settings true
persistence false
log_dest file $dir/log
log_type all
connection_messages true
listener $open_port 127.0.0.1
allow_anonymous true
listener $auth_port 127.0.0.1
allow_anonymous false
password_file $dir/passwd
listener $tls_port 127.0.0.1
allow_anonymous true
cafile $dir/ca.pem
certfile $dir/server.pem
keyfile $dir/server.key
CFG
  mosquitto -c "$dir/mosquitto.conf" >"$dir/stdout.log" 2>&1 &
  echo $! > "$dir/pid"
  wait_until 15 port_in_use "$tls_port" || { cat "$dir/stdout.log" "$dir/log" 2>/dev/null; exit 1; }
  for n in "MOSQUITTO $open_port" "MOSQUITTO_AUTH $auth_port" "MOSQUITTO_TLS $tls_port"; do
    set -- $n
    export_env "$1" HOST 127.0.0.1
    export_env "$1" PORT "$2"
    export_env "$1" USER "$TEST_USER"
    export_env "$1" PASSWORD "$TEST_PASSWORD"
    export_env "$1" EXTRA "$dir/log"
  done
  export_env MOSQUITTO_TLS EXTRA "$dir/ca.pem"
  echo "[servers] mosquitto on 127.0.0.1:$open_port (auth $auth_port, tls $tls_port)"
  ;;
stop)
  kill_pidfile "$dir/pid"
  ;;
esac
