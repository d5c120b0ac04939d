#!/usr/bin/env bash
# Starts or stops every test server: all.sh start|stop STATE_DIR
# After start, STATE_DIR/env.sh exports WF_TEST_<NAME>_HOST/_PORT/_USER/_PASSWORD/_EXTRA.
set -uo pipefail
verb="$1"; STATE="$2"
here="$(cd "$(dirname "$0")" && pwd)"
SERVERS=(mariadb postgres sshd sshd_netns vsftpd redis httpbin apache-digest apache-git keyring moto xvnc nginx websocket graphql kafka-mock dovecot aiosmtpd mosquitto nats rabbitmq redis-streams)

case "$verb" in
start)
  mkdir -p "$STATE"; : > "$STATE/env.sh"
  status=0
  for s in "${SERVERS[@]}"; do
    if ! bash "$here/$s.sh" start "$STATE"; then
      echo "[servers] $s failed to start" >&2
      status=1
    fi
  done
  exit $status
  ;;
stop)
  for s in "${SERVERS[@]}"; do bash "$here/$s.sh" stop "$STATE" || true; done
  ;;
esac
