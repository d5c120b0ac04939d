#!/usr/bin/env bash
# vsftpd on loopback. As root the wftest user logs in with its password into its home folder;
# as any other user vsftpd runs as that user (it cannot check a system password then) and
# takes anonymous logins into a writable folder of the state, with the harness password only.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/vsftpd"

case "$verb" in
start)
  mkdir -p "$dir/empty"
  if is_root; then
    ensure_test_user
    user=$TEST_USER password=$TEST_PASSWORD home=/home/$TEST_USER
    login="local_enable=YES
anonymous_enable=NO
pam_service_name=vsftpd"
  else
    user=anonymous password=$TEST_PASSWORD home=$dir/root
    mkdir -p "$home"
    echo "$password" > "$dir/passwords"
    login="run_as_launching_user=YES
secure_email_list_enable=YES
email_password_file=$dir/passwords
local_enable=NO
anonymous_enable=YES
anon_root=$home
ftp_username=$(id -un)
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_umask=022"
  fi
  port=$(free_port "$STATE")
  pasv=$(free_port "$STATE")
  cat > "$dir/vsftpd.conf" <<CFG
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
$login
write_enable=YES
local_umask=022
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$pasv
pasv_max_port=$((pasv + 20))
secure_chroot_dir=$dir/empty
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
  export_env FTP USER "$user"
  export_env FTP PASSWORD "$password"
  export_env FTP EXTRA "$home"
  echo "[servers] vsftpd on 127.0.0.1:$port"
  ;;
stop)
  kill_pidfile "$dir/pid"
  ;;
esac
