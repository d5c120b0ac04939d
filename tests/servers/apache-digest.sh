#!/usr/bin/env bash
# Apache on loopback with HTTP Digest authentication (mod_auth_digest) over /digest/, for the
# test user; every other path answers without a challenge.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/apache-digest"
realm="wf-digest"

case "$verb" in
start)
  [ -x /usr/sbin/apache2 ] && command -v htdigest >/dev/null || { echo "[servers] apache-digest skipped (apache2 missing)"; exit 0; }
  mkdir -p "$dir/htdocs/digest" "$dir/run"
  echo '{"ok":true}' > "$dir/htdocs/digest/index.json"
  echo '{"open":true}' > "$dir/htdocs/open.json"
  # htdigest asks for the password twice on its terminal; the line it writes is user:realm:md5.
  printf '%s:%s:%s\n' "$TEST_USER" "$realm" \
    "$(printf '%s' "$TEST_USER:$realm:$TEST_PASSWORD" | md5sum | cut -d' ' -f1)" > "$dir/users.digest"
  # Apache refuses to serve as root: as root its workers run as the test user.
  run_user=$(id -un); run_group=$(id -gn)
  if is_root; then ensure_test_user; run_user=$TEST_USER; run_group=$(id -gn "$TEST_USER"); fi
  chmod -R a+rX "$dir"
  port=$(free_port "$STATE")
  mods=/usr/lib/apache2/modules
  cat > "$dir/apache.conf" <<CFG
ServerRoot "$dir"
ServerName 127.0.0.1
Listen 127.0.0.1:$port
PidFile "$dir/run/apache.pid"
Mutex file:$dir/run default
DefaultRuntimeDir "$dir/run"
ErrorLog "$dir/error.log"
LogLevel warn
LoadModule mpm_event_module $mods/mod_mpm_event.so
LoadModule authn_core_module $mods/mod_authn_core.so
LoadModule authz_core_module $mods/mod_authz_core.so
LoadModule auth_digest_module $mods/mod_auth_digest.so
LoadModule authn_file_module $mods/mod_authn_file.so
LoadModule authz_user_module $mods/mod_authz_user.so
User $run_user
Group $run_group
DocumentRoot "$dir/htdocs"
<Directory "$dir/htdocs">
  Require all granted
</Directory>
<Directory "$dir/htdocs/digest">
  AuthType Digest
  AuthName "$realm"
  AuthDigestDomain /digest/
  AuthDigestProvider file
  AuthUserFile "$dir/users.digest"
  Require valid-user
</Directory>
CFG
  # A session of its own, so no shutdown signal to its process group reaches the test run.
  setsid /usr/sbin/apache2 -f "$dir/apache.conf" -DFOREGROUND > "$dir/server.log" 2>&1 &
  echo $! > "$dir/pid"
  wait_until 20 port_in_use "$port" || { cat "$dir/server.log" "$dir/error.log" 2>/dev/null; exit 1; }
  export_env APACHE_DIGEST HOST 127.0.0.1
  export_env APACHE_DIGEST PORT "$port"
  export_env APACHE_DIGEST USER "$TEST_USER"
  export_env APACHE_DIGEST PASSWORD "$TEST_PASSWORD"
  export_env APACHE_DIGEST EXTRA "$realm"
  echo "[servers] apache-digest on 127.0.0.1:$port"
  ;;
stop)
  kill_pidfile "$dir/pid"
  ;;
esac
