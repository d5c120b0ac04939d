# Shared helpers for the test-server scripts. Sourced, not run.
# Every server listens on 127.0.0.1 on a free port and keeps all its files in the state folder.

TEST_USER=wftest
TEST_PASSWORD='wfpass-Test1'

is_root() { [ "$(id -u)" -eq 0 ]; }

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A free port in 20000..32767, not handed out before in this run. Below the kernel's
# ephemeral range (32768 up), so no outgoing connection can take it before the server binds.
free_port() {
  local state="$1" p
  for _ in $(seq 1 200); do
    p=$(( 20000 + (RANDOM * 32768 + RANDOM) % 12768 ))
    if ! port_in_use "$p" && ! grep -qx "$p" "$state/.ports" 2>/dev/null; then
      echo "$p" >> "$state/.ports"
      echo "$p"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}

# Waits until a command succeeds, at most $1 seconds.
wait_until() {
  local limit="$1"; shift
  local i
  for i in $(seq 1 $(( limit * 5 ))); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.2
  done
  return 1
}

# The system user the SSH and FTP servers log in; created when missing (needs root).
ensure_test_user() {
  is_root || return 1
  if ! id "$TEST_USER" >/dev/null 2>&1; then
    useradd -m -s /bin/bash "$TEST_USER"
  fi
  echo "$TEST_USER:$TEST_PASSWORD" | chpasswd
}

export_env() { # name key value
  echo "export WF_TEST_$1_$2='$3'" >> "$STATE/env.sh"
}

kill_pidfile() {
  local f="$1"
  [ -f "$f" ] || return 0
  local pid; pid=$(cat "$f" 2>/dev/null || true)
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 25); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$f"
}

# A test CA (when CA does not exist yet) and a server certificate it signs for 127.0.0.1 and
# localhost: make_server_cert DIR CA CAKEY (writes DIR/server.pem and DIR/server.key).
make_server_cert() {
  local dir="$1" ca="$2" cakey="$3"
  if [ ! -f "$ca" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Wrenfold mail test CA" \
      -keyout "$cakey" -out "$ca" >/dev/null 2>&1
  fi
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$dir/server.key" -out "$dir/server.csr" >/dev/null 2>&1
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > "$dir/san.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$ca" -CAkey "$cakey" -CAcreateserial -days 2 \
    -extfile "$dir/san.ext" -out "$dir/server.pem" >/dev/null 2>&1
}
