#!/usr/bin/env bash
# VNC servers on loopback for the remote desktop tests: TigerVNC's Xvnc once without security and
# once with VNC authentication (a password file made by vncpasswd -f, a blacklist threshold high
# enough that wrong passwords never lock the tests out), and x11vnc over one Xvfb announcing RFB
# 3.3 and 3.7, each without and with a password. EXTRA is the X display of the server (for
# xdotool, xev and xsetroot) and, for x11vnc, "display port-with-password".
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/xvnc"
VNC_PASSWORD='wfvnc-12'

# Waits for a -displayfd file to hold the display number; prints ":N".
display_of() {
  local f="$1"
  wait_until 20 test -s "$f" || return 1
  echo ":$(head -1 "$f" | tr -dc 0-9)"
}

start_xvnc() { # name port security-args...
  local name="$1" port="$2"; shift 2
  Xvnc -interface 127.0.0.1 -rfbport "$port" -displayfd 3 -geometry 320x200 -depth 24 -nolisten tcp \
    -BlacklistThreshold 1000000 -BlacklistTimeout 0 -AlwaysShared -DisconnectClients=0 "$@" 3>"$dir/$name.display" >"$dir/$name.log" 2>&1 &
  echo $! > "$dir/$name.pid"
  wait_until 20 port_in_use "$port" || { tail -20 "$dir/$name.log"; return 1; }
  display_of "$dir/$name.display"
}

start_x11vnc() { # name display port version auth-args...
  local name="$1" display="$2" port="$3" version="$4"; shift 4
  x11vnc -display "$display" -localhost -rfbport "$port" -rfbversion "$version" -forever -shared -quiet \
    -o "$dir/$name.log" "$@" >/dev/null 2>&1 &
  echo $! > "$dir/$name.pid"
  wait_until 20 port_in_use "$port" || { tail -20 "$dir/$name.log"; return 1; }
}

case "$verb" in
start)
  command -v Xvnc >/dev/null && command -v vncpasswd >/dev/null || { echo "[servers] xvnc skipped (Xvnc or vncpasswd missing)"; exit 0; }
  mkdir -p "$dir"
  echo "$VNC_PASSWORD" | vncpasswd -f > "$dir/passwd"
  chmod 600 "$dir/passwd"

  port=$(free_port "$STATE")
  display=$(start_xvnc none "$port" -SecurityTypes None)
  export_env XVNC HOST 127.0.0.1
  export_env XVNC PORT "$port"
  export_env XVNC EXTRA "$display"
  echo "[servers] Xvnc (no security) on 127.0.0.1:$port, display $display"

  # The remote desktop screen's road paints the root of a display of its own.
  port=$(free_port "$STATE")
  display=$(start_xvnc screen "$port" -SecurityTypes None)
  export_env XVNC_SCREEN HOST 127.0.0.1
  export_env XVNC_SCREEN PORT "$port"
  export_env XVNC_SCREEN EXTRA "$display"
  echo "[servers] Xvnc (no security, for the screen's road) on 127.0.0.1:$port, display $display"

  # One more without security for the test that drops every viewer (vncconfig -disconnect):
  # the others share theirs with tests running at the same time.
  port=$(free_port "$STATE")
  display=$(start_xvnc drop "$port" -SecurityTypes None)
  export_env XVNC_DROP HOST 127.0.0.1
  export_env XVNC_DROP PORT "$port"
  export_env XVNC_DROP EXTRA "$display"
  echo "[servers] Xvnc (no security, for the drop test) on 127.0.0.1:$port, display $display"

  port=$(free_port "$STATE")
  display=$(start_xvnc auth "$port" -SecurityTypes VncAuth -PasswordFile "$dir/passwd")
  export_env XVNC_AUTH HOST 127.0.0.1
  export_env XVNC_AUTH PORT "$port"
  export_env XVNC_AUTH PASSWORD "$VNC_PASSWORD"
  export_env XVNC_AUTH EXTRA "$display"
  echo "[servers] Xvnc (VNC authentication) on 127.0.0.1:$port, display $display"

  if command -v x11vnc >/dev/null && command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 320x200x24 -nolisten tcp 3>"$dir/xvfb.display" >"$dir/xvfb.log" 2>&1 &
    echo $! > "$dir/xvfb.pid"
    xdisplay=$(display_of "$dir/xvfb.display")
    x11vnc -storepasswd "$VNC_PASSWORD" "$dir/x11vnc.passwd" >/dev/null 2>&1
    for version in 3.3 3.7; do
      tag=${version/./}
      open=$(free_port "$STATE"); locked=$(free_port "$STATE")
      start_x11vnc "x11vnc$tag" "$xdisplay" "$open" "$version" -nopw
      start_x11vnc "x11vnc${tag}auth" "$xdisplay" "$locked" "$version" -rfbauth "$dir/x11vnc.passwd"
      export_env "X11VNC_$tag" HOST 127.0.0.1
      export_env "X11VNC_$tag" PORT "$open"
      export_env "X11VNC_$tag" PASSWORD "$VNC_PASSWORD"
      export_env "X11VNC_$tag" EXTRA "$xdisplay $locked"
      echo "[servers] x11vnc (RFB $version) on 127.0.0.1:$open, with a password on $locked"
    done
  else
    echo "[servers] x11vnc skipped (x11vnc or Xvfb missing)"
  fi
  ;;
stop)
  for f in "$dir"/*.pid; do [ -e "$f" ] && kill_pidfile "$f"; done
  ;;
esac
