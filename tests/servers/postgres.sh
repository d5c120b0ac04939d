#!/usr/bin/env bash
# PostgreSQL on loopback. The server refuses to run as root, so as root it runs as the
# "postgres" system user that Debian's package creates.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/postgres"
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)

as_pg() {
  if is_root; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$verb" in
start)
  mkdir -p "$dir"
  port=$(free_port "$STATE")
  printf '%s\n' "$TEST_PASSWORD" > "$dir/pwfile"
  # A self-signed certificate: the server offers TLS, so clients that prefer it use it.
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/server.key" -out "$dir/server.crt" -days 30 \
    -subj "/CN=127.0.0.1" > "$dir/openssl.log" 2>&1
  chmod 600 "$dir/server.key"
  if is_root; then chown -R postgres "$dir"; chmod 755 "$STATE"; fi
  as_pg "$bin/initdb" -D "$dir/data" -U "$TEST_USER" --pwfile="$dir/pwfile" --auth=scram-sha-256 -E UTF8 \
    --locale=C.UTF-8 > "$dir/initdb.log" 2>&1
  as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c max_connections=300 -c fsync=off -c ssl=on \
-c ssl_cert_file=$dir/server.crt -c ssl_key_file=$dir/server.key" start > /dev/null
  export_env POSTGRES HOST 127.0.0.1
  export_env POSTGRES PORT "$port"
  export_env POSTGRES USER "$TEST_USER"
  export_env POSTGRES PASSWORD "$TEST_PASSWORD"
  export_env POSTGRES EXTRA "$dir"
  echo "[servers] postgres on 127.0.0.1:$port"
  ;;
stop)
  if [ -d "$dir/data" ]; then as_pg "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 20 stop >/dev/null 2>&1 || true; fi
  ;;
esac
