#!/usr/bin/env bash
# librdkafka's mock cluster (tests/servers/kafka_mock.c, built here against Debian's
# librdkafka-dev): one broker with the topic "wf" of two partitions, on the loopback port it
# picks itself. kcat reads back what the Kafka client's tests produce.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/kafka-mock"
here="$(cd "$(dirname "$0")" && pwd)"

case "$verb" in
start)
  [ -f /usr/include/librdkafka/rdkafka_mock.h ] || { echo "[servers] kafka-mock skipped (librdkafka-dev missing)"; exit 0; }
  mkdir -p "$dir"
  cc -O1 -o "$dir/kafka_mock" "$here/kafka_mock.c" -lrdkafka
  "$dir/kafka_mock" > "$dir/bootstrap" 2> "$dir/server.log" &
  echo $! > "$dir/pid"
  wait_until 30 grep -q : "$dir/bootstrap" || { cat "$dir/server.log"; exit 1; }
  port=$(cut -d: -f2 "$dir/bootstrap")
  wait_until 30 port_in_use "$port" || { cat "$dir/server.log"; exit 1; }
  export_env KAFKA_MOCK HOST 127.0.0.1
  export_env KAFKA_MOCK PORT "$port"
  export_env KAFKA_MOCK USER ""
  export_env KAFKA_MOCK PASSWORD ""
  export_env KAFKA_MOCK EXTRA "wf"
  echo "[servers] kafka-mock on 127.0.0.1:$port"
  ;;
stop)
  kill_pidfile "$dir/pid"
  ;;
esac
