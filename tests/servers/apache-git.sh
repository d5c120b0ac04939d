#!/usr/bin/env bash
# Apache on loopback serving git over HTTP (git http-backend through mod_cgi) behind Basic
# authentication for the test user, under /git/. Repositories live in EXTRA (a folder anyone may
# write; made with "git init --bare --shared=0777" they stay writable by the server's user).
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/apache-git"
backend=/usr/lib/git-core/git-http-backend

case "$verb" in
start)
  [ -x /usr/sbin/apache2 ] && command -v htpasswd >/dev/null && [ -x "$backend" ] \
    || { echo "[servers] apache-git skipped (apache2, apache2-utils or git missing)"; exit 0; }
  mkdir -p "$dir/repos" "$dir/run"
  chmod 1777 "$dir/repos"
  htpasswd -b -c "$dir/users.htpasswd" "$TEST_USER" "$TEST_PASSWORD" 2>/dev/null
  # The server's git reads no machine configuration and trusts repositories another user made.
  printf '[safe]\n\tdirectory = *\n' > "$dir/gitconfig"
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
LoadModule mpm_prefork_module $mods/mod_mpm_prefork.so
LoadModule cgi_module $mods/mod_cgi.so
LoadModule alias_module $mods/mod_alias.so
LoadModule env_module $mods/mod_env.so
LoadModule authn_core_module $mods/mod_authn_core.so
LoadModule authz_core_module $mods/mod_authz_core.so
LoadModule auth_basic_module $mods/mod_auth_basic.so
LoadModule authn_file_module $mods/mod_authn_file.so
LoadModule authz_user_module $mods/mod_authz_user.so
User $run_user
Group $run_group
DocumentRoot "$dir/run"
SetEnv GIT_PROJECT_ROOT "$dir/repos"
SetEnv GIT_HTTP_EXPORT_ALL 1
SetEnv GIT_CONFIG_GLOBAL "$dir/gitconfig"
SetEnv GIT_CONFIG_NOSYSTEM 1
ScriptAlias /git/ $backend/
<Directory "/usr/lib/git-core">
  Require all granted
</Directory>
<Location /git/>
  AuthType Basic
  AuthName "wf-git"
  AuthBasicProvider file
  AuthUserFile "$dir/users.htpasswd"
  Require valid-user
</Location>
CFG
  # prefork's shutdown signals its whole process group: a session of its own keeps the
  # stop from killing this script and the test run that started it.
  setsid /usr/sbin/apache2 -f "$dir/apache.conf" -DFOREGROUND > "$dir/server.log" 2>&1 &
  echo $! > "$dir/pid"
  wait_until 20 port_in_use "$port" || { cat "$dir/server.log" "$dir/error.log" 2>/dev/null; exit 1; }
  export_env APACHE_GIT HOST 127.0.0.1
  export_env APACHE_GIT PORT "$port"
  export_env APACHE_GIT USER "$TEST_USER"
  export_env APACHE_GIT PASSWORD "$TEST_PASSWORD"
  export_env APACHE_GIT EXTRA "$dir/repos"
  echo "[servers] apache-git on 127.0.0.1:$port"
  ;;
stop)
  kill_pidfile "$dir/pid"
  ;;
esac
