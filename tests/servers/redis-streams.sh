#!/usr/bin/env bash
# A Redis of the streaming hub's own (REDIS_STREAMS), with requirepass and an ACL user, so a
# CLIENT PAUSE or CLIENT KILL of its tests stalls no other test.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/redis_common.sh"
dir="$STATE/redis-streams"

case "$verb" in
start)
  start_redis redis-streams REDIS_STREAMS "$dir" "user nopass on nopass ~* &* +@all"
  ;;
stop)
  kill_pidfile "$dir/pid"
  ;;
esac
