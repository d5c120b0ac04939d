#!/usr/bin/env bash
# SMTP peers on aiosmtpd (smtp_peer.py): listeners with TLS from the first byte, with STARTTLS
# required and without STARTTLS, each offering the AUTH mechanisms its line names. The
# certificate comes from dovecot's test CA when dovecot started first, else from one made here.
# Every message is saved under EXTRA as JSON (envelope, mechanism, TLS).
set -euo pipefail
verb="$1"; STATE="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
dir="$STATE/aiosmtpd"
USER=wfmail@example.test
TOKEN=wf-oauth-token-1

case "$verb" in
start)
  /usr/bin/python3 -c "import aiosmtpd" 2>/dev/null || { echo "[servers] aiosmtpd skipped (python3-aiosmtpd missing)"; exit 0; }
  mkdir -p "$dir/records"
  ca="$STATE/dovecot/ca.pem"; cakey="$STATE/dovecot/ca.key"
  [ -f "$ca" ] || { ca="$dir/ca.pem"; cakey="$dir/ca.key"; }
  make_server_cert "$dir" "$ca" "$cakey"
  : > "$dir/listeners"
  for spec in "tls tls PLAIN,LOGIN,CRAM-MD5,XOAUTH2" "login_cram tls LOGIN,CRAM-MD5" "cram tls CRAM-MD5" \
              "starttls starttls PLAIN,LOGIN,CRAM-MD5,XOAUTH2" "plain plain PLAIN,LOGIN"; do
    set -- $spec
    port=$(free_port "$STATE")
    echo "$1 $port $2 $3" >> "$dir/listeners"
    export_env SMTP "PORT_$(echo "$1" | tr a-z A-Z)" "$port"
  done
  /usr/bin/python3 "$here/smtp_peer.py" "$dir/listeners" "$dir/server.pem" "$dir/server.key" "$dir/records" \
    "$USER,wfkick@example.test,wfkick2@example.test" "$TEST_PASSWORD" "$TOKEN" > "$dir/server.log" 2>&1 &
  echo $! > "$dir/pid"
  last=$(tail -1 "$dir/listeners" | cut -d' ' -f2)
  wait_until 20 port_in_use "$last" || { cat "$dir/server.log"; exit 1; }
  export_env SMTP HOST 127.0.0.1
  export_env SMTP PORT "$(head -1 "$dir/listeners" | cut -d' ' -f2)"
  export_env SMTP USER "$USER"
  export_env SMTP PASSWORD "$TEST_PASSWORD"
  export_env SMTP TOKEN "$TOKEN"
  export_env SMTP CA "$ca"
  export_env SMTP EXTRA "$dir/records"
  echo "[servers] aiosmtpd on 127.0.0.1 ($(cut -d' ' -f1,2 "$dir/listeners" | tr '\n' ' '))"
  ;;
stop)
  kill_pidfile "$dir/pid"
  ;;
esac
