#!/usr/bin/env bash
# OpenSSH server on loopback with its own config and host keys. As root it logs in the wftest
# user by password or by the client key written to the state folder; as any other user it runs
# as that user and logs in only that user's own account, by the key (an sshd without root
# cannot check a password), and exports an empty password to say so. A second config
# (sshd_fakebin) puts a folder of stand-in programs first on its logins' PATH.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/sshd"

case "$verb" in
start)
  if is_root; then
    ensure_test_user
    user=$TEST_USER password=$TEST_PASSWORD
    mkdir -p /run/sshd
  else
    user=$(id -un) password=''
  fi
  mkdir -p "$dir"
  chmod 755 "$STATE" "$dir"
  port=$(free_port "$STATE")
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_ed25519"
  ssh-keygen -q -t rsa -b 2048 -N '' -f "$dir/host_rsa"
  ssh-keygen -q -t ed25519 -N '' -C wftest -f "$dir/client_ed25519"
  cp "$dir/client_ed25519.pub" "$dir/authorized_keys"
  # Client keys of the other two types, next to the exported Ed25519 one.
  ssh-keygen -q -t rsa -b 3072 -N '' -C wftest -f "$dir/client_rsa"
  ssh-keygen -q -t ecdsa -b 256 -N '' -C wftest -f "$dir/client_ecdsa"
  cat "$dir/client_rsa.pub" "$dir/client_ecdsa.pub" >> "$dir/authorized_keys"
  chmod 644 "$dir/authorized_keys"
  cat > "$dir/sshd_config" <<CFG
Port $port
ListenAddress 127.0.0.1
HostKey $dir/host_ed25519
HostKey $dir/host_rsa
PidFile $dir/pid
AuthorizedKeysFile $dir/authorized_keys
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
UsePAM no
StrictModes no
AllowTcpForwarding yes
GatewayPorts clientspecified
PermitRootLogin no
AllowUsers $user
MaxSessions 50
MaxStartups 50:30:100
Subsystem sftp internal-sftp
LogLevel VERBOSE
SetEnv npm_config_offline=true
CFG
  # Starts one config and exports its login by the harness key: serve NAME CONFIG PORT
  serve() {
    /usr/sbin/sshd -f "$dir/$2" -E "$dir/$2.log"
    wait_until 20 port_in_use "$3" || { tail -20 "$dir/$2.log"; exit 1; }
    export_env "$1" HOST 127.0.0.1
    export_env "$1" PORT "$3"
    export_env "$1" USER "$user"
    export_env "$1" PASSWORD "$password"
    export_env "$1" EXTRA "$dir/client_ed25519"
  }
  serve SSHD sshd_config "$port"
  echo "[servers] sshd on 127.0.0.1:$port (user $user$([ -n "$password" ] || echo ', key only'))"
  # A second server that takes the password only as a keyboard-interactive answer (PAM).
  if is_root; then
    kport=$(free_port "$STATE")
    sed -e "s/^Port .*/Port $kport/" -e "s|^PidFile .*|PidFile $dir/kbd.pid|" \
      -e "s/^PasswordAuthentication .*/PasswordAuthentication no/" \
      -e "s/^KbdInteractiveAuthentication .*/KbdInteractiveAuthentication yes/" \
      -e "s/^UsePAM .*/UsePAM yes/" "$dir/sshd_config" > "$dir/sshd_kbd_config"
    /usr/sbin/sshd -f "$dir/sshd_kbd_config" -E "$dir/sshd_kbd.log"
    wait_until 20 port_in_use "$kport" || { tail -20 "$dir/sshd_kbd.log"; exit 1; }
    export_env SSHD_KBD HOST 127.0.0.1
    export_env SSHD_KBD PORT "$kport"
    export_env SSHD_KBD USER "$TEST_USER"
    export_env SSHD_KBD PASSWORD "$TEST_PASSWORD"
    echo "[servers] sshd (keyboard-interactive) on 127.0.0.1:$kport"
  fi
  # A third one whose logins find a folder of stand-in programs first on their PATH, for the
  # tools that drive a server's own programs (pm2, ...). Same user, keys and host keys.
  fake="$dir/fakebin"
  mkdir -p "$fake"
  cat > "$fake/pm2" <<'PM2'
#!/bin/sh
# Stand-in pm2: notes each call in pm2.calls beside it; "logs" prints known lines and ends.
printf '%s\n' "$*" >> "$(dirname "$0")/pm2.calls"
case "$1" in
logs)
  echo "api: Server listening on port 3000"
  echo "api: GET /health 200 1.2ms"
  echo "worker: job 42 failed: timeout" >&2
  ;;
*) echo "[PM2] $*" ;;
esac
PM2
  chmod 755 "$fake" "$fake/pm2"
  : > "$fake/pm2.calls"
  chmod 666 "$fake/pm2.calls"
  fport=$(free_port "$STATE")
  # sshd takes the first SetEnv only: this server's line holds both of its variables.
  sed -e "s/^Port .*/Port $fport/" -e "s|^PidFile .*|PidFile $dir/fakebin.pid|" -e "/^SetEnv /d" "$dir/sshd_config" > "$dir/sshd_fakebin_config"
  echo "SetEnv PATH=$fake:/usr/local/bin:/usr/bin:/bin npm_config_offline=true" >> "$dir/sshd_fakebin_config"
  serve SSHD_FAKEBIN sshd_fakebin_config "$fport"
  echo "[servers] sshd (stand-in programs from $fake first on PATH) on 127.0.0.1:$fport"
  ;;
stop)
  kill_pidfile "$dir/pid"
  kill_pidfile "$dir/kbd.pid"
  kill_pidfile "$dir/fakebin.pid"
  ;;
esac
