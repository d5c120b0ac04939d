#!/usr/bin/env bash
# MariaDB on loopback with a user that may do everything (wftest).
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/mariadb"

case "$verb" in
start)
  mkdir -p "$dir"
  port=$(free_port "$STATE")
  run_as=(); [ "$(id -u)" -eq 0 ] && run_as=(--user=root)
  # A self-signed certificate: the server offers TLS, so clients that prefer it use it.
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/key.pem" -out "$dir/cert.pem" -days 30 \
    -subj "/CN=127.0.0.1" > "$dir/openssl.log" 2>&1
  mariadb-install-db --no-defaults --datadir="$dir/data" "${run_as[@]}" --auth-root-authentication-method=normal \
    --skip-test-db > "$dir/install.log" 2>&1
  /usr/sbin/mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/sock" --port="$port" \
    --bind-address=127.0.0.1 --pid-file="$dir/pid" "${run_as[@]}" --skip-log-bin \
    --innodb-buffer-pool-size=64M --max-connections=300 \
    --ssl-cert="$dir/cert.pem" --ssl-key="$dir/key.pem" > "$dir/server.log" 2>&1 &
  wait_until 60 mariadb-admin --no-defaults --socket="$dir/sock" -uroot ping || { tail -20 "$dir/server.log"; exit 1; }
  mariadb --no-defaults --socket="$dir/sock" -uroot <<SQL
CREATE USER '$TEST_USER'@'%' IDENTIFIED BY '$TEST_PASSWORD';
CREATE USER '$TEST_USER'@'localhost' IDENTIFIED BY '$TEST_PASSWORD';
GRANT ALL PRIVILEGES ON *.* TO '$TEST_USER'@'%' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$TEST_USER'@'localhost' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
  export_env MARIADB HOST 127.0.0.1
  export_env MARIADB PORT "$port"
  export_env MARIADB USER "$TEST_USER"
  export_env MARIADB PASSWORD "$TEST_PASSWORD"
  export_env MARIADB EXTRA "$dir/sock"
  echo "[servers] mariadb on 127.0.0.1:$port"
  ;;
stop)
  if [ -S "$dir/sock" ]; then
    mariadb-admin --no-defaults --socket="$dir/sock" -uroot shutdown >/dev/null 2>&1 || true
  fi
  kill_pidfile "$dir/pid"
  ;;
esac
