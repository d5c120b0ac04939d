#!/usr/bin/env bash
# nginx on loopback serving a small static folder (a file, a 404 for anything else, keep-alive
# on): the local service behind the reverse tunnel tests. EXTRA is the folder it serves.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/nginx"

case "$verb" in
start)
  [ -x /usr/sbin/nginx ] || { echo "[servers] nginx skipped (nginx missing)"; exit 0; }
  mkdir -p "$dir/www" "$dir/tmp"
  chmod 755 "$dir" "$dir/www"
  port=$(free_port "$STATE")
  printf 'hello through the tunnel\n' > "$dir/www/hello.txt"
  head -c 200000 /dev/zero | tr '\0' 'z' > "$dir/www/big.txt"
  chmod 644 "$dir/www/"*
  cat > "$dir/nginx.conf" <<CFG
daemon on;
pid $dir/pid;
error_log $dir/error.log;
worker_processes 1;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $dir/tmp/body;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  keepalive_timeout 30s;
  server {
    listen 127.0.0.1:$port;
    root $dir/www;
  }
}
CFG
  /usr/sbin/nginx -c "$dir/nginx.conf" -p "$dir" 2>"$dir/start.log" || { cat "$dir/start.log"; exit 1; }
  wait_until 20 port_in_use "$port" || { cat "$dir/error.log"; exit 1; }
  export_env NGINX HOST 127.0.0.1
  export_env NGINX PORT "$port"
  export_env NGINX USER ""
  export_env NGINX PASSWORD ""
  export_env NGINX EXTRA "$dir/www"
  echo "[servers] nginx on 127.0.0.1:$port"
  ;;
stop)
  kill_pidfile "$dir/pid"
  ;;
esac
