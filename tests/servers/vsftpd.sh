#!/usr/bin/env bash
# vsftpd on loopback; the wftest user logs in with its password into its home folder.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/vsftpd"

case "$verb" in
start)
  if ! is_root; then echo "[servers] vsftpd skipped (needs root)"; exit 0; fi
  ensure_test_user
  mkdir -p "$dir/empty"
  port=$(free_port "$STATE")
  pasv=$(free_port "$STATE")
  cat > "$dir/vsftpd.conf" <<CFG
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$pasv
pasv_max_port=$((pasv + 20))
secure_chroot_dir=$dir/empty
pam_service_name=vsftpd
seccomp_sandbox=NO
xferlog_enable=NO
vsftpd_log_file=$dir/vsftpd.log
userlist_enable=NO
CFG
  /usr/sbin/vsftpd "$dir/vsftpd.conf" > "$dir/server.log" 2>&1 &
  echo $! > "$dir/pid"
  wait_until 20 port_in_use "$port" || { cat "$dir/server.log"; exit 1; }
  export_env FTP HOST 127.0.0.1
  export_env FTP PORT "$port"
  export_env FTP USER "$TEST_USER"
  export_env FTP PASSWORD "$TEST_PASSWORD"
  export_env FTP EXTRA "/home/$TEST_USER"
  echo "[servers] vsftpd on 127.0.0.1:$port"
  ;;
stop)
  kill_pidfile "$dir/pid"
  ;;
esac
