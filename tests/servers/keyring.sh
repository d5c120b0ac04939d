#!/usr/bin/env bash
# gnome-keyring's secret service on a D-Bus session bus of its own, its login keyring unlocked
# with the harness password. The bus has no service folders, so a stopped keyring is not
# started again by activation. WF_TEST_KEYRING_EXTRA is the bus address.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/keyring"

case "$verb" in
start)
  command -v gnome-keyring-daemon >/dev/null && command -v dbus-run-session >/dev/null ||
    { echo "[servers] keyring skipped (gnome-keyring or dbus missing)"; exit 0; }
  mkdir -p "$dir/data" "$dir/run"
  chmod 700 "$dir/run"
  cat > "$dir/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  printf '%s' "$TEST_PASSWORD" > "$dir/password"
  XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/run" setsid dbus-run-session --config-file="$dir/session.conf" -- \
    bash -c 'exec gnome-keyring-daemon --foreground --unlock --components=secrets < "$0"' "$dir/password" \
    > "$dir/server.log" 2>&1 &
  echo $! > "$dir/pid"
  owned() {
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
  }
  wait_until 20 owned || { cat "$dir/server.log"; exit 1; }
  export_env KEYRING HOST 127.0.0.1
  export_env KEYRING PORT 0
  export_env KEYRING USER ""
  export_env KEYRING PASSWORD "$TEST_PASSWORD"
  export_env KEYRING EXTRA "unix:path=$dir/bus"
  echo "[servers] keyring on unix:path=$dir/bus"
  ;;
stop)
  # Killed, dbus-run-session leaves its bus running: end its whole session (setsid made it the
  # leader, so its pid is the group's).
  if [ -f "$dir/pid" ]; then kill -- "-$(cat "$dir/pid")" 2>/dev/null || true; fi
  kill_pidfile "$dir/pid"
  ;;
esac
