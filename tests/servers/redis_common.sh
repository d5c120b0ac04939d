# The password-protected Redis that redis.sh and redis-streams.sh start. Sourced after
# common.sh, not run.

# start_redis NAME ENV DIR EXTRA: a Redis in DIR on a free port with requirepass and the ACL
# user (EXTRA: more lines of its configuration), its pid in DIR/pid and WF_TEST_<ENV>_*
# exported; ends the script quietly when redis-server is missing.
start_redis() {
  local name="$1" env="$2" dir="$3" extra="$4" port
  command -v redis-server >/dev/null || { echo "[servers] $name skipped (redis-server missing)"; exit 0; }
  mkdir -p "$dir"
  port=$(free_port "$STATE")
  cat > "$dir/redis.conf" <<CFG
bind 127.0.0.1
port $port
protected-mode yes
daemonize no
dir $dir
logfile $dir/server.log
save ""
appendonly no
requirepass $TEST_PASSWORD
user $TEST_USER on >$TEST_PASSWORD ~* &* +@all
$extra
CFG
  redis-server "$dir/redis.conf" &
  echo $! > "$dir/pid"
  wait_until 20 port_in_use "$port" || { cat "$dir/server.log"; exit 1; }
  export_env "$env" HOST 127.0.0.1
  export_env "$env" PORT "$port"
  export_env "$env" USER "$TEST_USER"
  export_env "$env" PASSWORD "$TEST_PASSWORD"
  export_env "$env" EXTRA ""
  echo "[servers] $name on 127.0.0.1:$port"
}
