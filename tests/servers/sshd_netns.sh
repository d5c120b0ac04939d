#!/usr/bin/env bash
# An OpenSSH server in a network namespace of its own, for the vibe sessions' port forwards:
# a forward binds 127.0.0.1:P here and reaches 127.0.0.1:P on the server, and on one machine
# those would be the same port. Inside the namespace (its own loopback, brought up with ip) run
# sshd on 127.0.0.1:22 and a python3 http.server on 127.0.0.1:HTTP; a socat there serves the
# sshd on a Unix socket of the state folder, and a socat here listens on 127.0.0.1:PORT and
# passes each connection to that socket. Nothing uses an address outside loopback.
# Needs root (unshare --net); without it nothing starts and the tests skip with a reason.
# The logins (a user of its own, wfvibe, by password or the harness key) find stand-ins of the
# AI tools in ~/bin, which the login shell's profile puts first on PATH: claude and codex print
# a line with a local address, then echo their input.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/sshd_netns"

case "$verb" in
start)
  if ! is_root || ! unshare --net true 2>/dev/null; then
    echo "[servers] sshd_netns skipped: needs root for its network namespace"
    exit 0
  fi
  rm -rf "$dir"
  vibe_user=wfvibe
  id "$vibe_user" >/dev/null 2>&1 || useradd -m -s /bin/bash "$vibe_user"
  echo "$vibe_user:$TEST_PASSWORD" | chpasswd
  vibe_home=$(getent passwd "$vibe_user" | cut -d: -f6)
  mkdir -p "$dir/www" /run/sshd "$vibe_home/bin"
  ln -sfn "$vibe_home/bin" "$dir/bin"
  chmod 755 "$STATE" "$dir"
  port=$(free_port "$STATE")
  http=$(free_port "$STATE")
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_ed25519"
  ssh-keygen -q -t ed25519 -N '' -C wftest -f "$dir/client_ed25519"
  cp "$dir/client_ed25519.pub" "$dir/authorized_keys"
  chmod 644 "$dir/authorized_keys"
  for tool in claude codex; do
    cat > "$dir/bin/$tool" <<TOOL
#!/bin/sh
# Stand-in AI tool: announces a local address, then echoes what it reads.
echo "$tool ready: Local:   http://localhost:$http/"
exec cat
TOOL
    chmod 755 "$dir/bin/$tool"
  done
  chown -R "$vibe_user:" "$vibe_home/bin"
  chmod 755 "$vibe_home/bin" "$dir/www"
  echo "<html><body><h1>vibe preview</h1><a id=file href=\"file:///etc/hostname\">local file</a></body></html>" > "$dir/www/index.html"
  chmod 644 "$dir/www/index.html"
  cat > "$dir/sshd_config" <<CFG
Port 22
ListenAddress 127.0.0.1
HostKey $dir/host_ed25519
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
UsePAM no
StrictModes no
AllowTcpForwarding yes
PermitRootLogin no
AllowUsers $vibe_user
MaxSessions 50
MaxStartups 50:30:100
Subsystem sftp internal-sftp
LogLevel VERBOSE
CFG
  rm -f "$dir/ssh.sock"
  # The namespace lives as long as its holder, the inner socat.
  unshare --net bash -c "
    ip link set lo up
    /usr/sbin/sshd -f '$dir/sshd_config' -E '$dir/sshd.log'
    /usr/bin/python3 -m http.server $http --bind 127.0.0.1 --directory '$dir/www' > '$dir/http.log' 2>&1 &
    echo \$! > '$dir/http.pid'
    exec socat UNIX-LISTEN:'$dir/ssh.sock',fork,unlink-early TCP:127.0.0.1:22
  " > "$dir/holder.log" 2>&1 &
  echo $! > "$dir/holder.pid"
  wait_until 10 test -S "$dir/ssh.sock" || { cat "$dir/holder.log"; exit 1; }
  socat TCP-LISTEN:"$port",bind=127.0.0.1,fork,reuseaddr UNIX-CONNECT:"$dir/ssh.sock" > "$dir/outer.log" 2>&1 &
  echo $! > "$dir/outer.pid"
  wait_until 10 port_in_use "$port" || { cat "$dir/outer.log"; exit 1; }
  export_env SSHD_NETNS HOST 127.0.0.1
  export_env SSHD_NETNS PORT "$port"
  export_env SSHD_NETNS USER "$vibe_user"
  export_env SSHD_NETNS PASSWORD "$TEST_PASSWORD"
  export_env SSHD_NETNS EXTRA "$dir/client_ed25519"
  export_env SSHD_NETNS HTTP_PORT "$http"
  echo "[servers] sshd_netns on 127.0.0.1:$port (namespaced; its http.server on its own 127.0.0.1:$http)"
  ;;
stop)
  kill_pidfile "$dir/outer.pid"
  kill_pidfile "$dir/sshd.pid"
  kill_pidfile "$dir/http.pid"
  kill_pidfile "$dir/holder.pid"
  rm -f "$dir/ssh.sock"
  ;;
esac
