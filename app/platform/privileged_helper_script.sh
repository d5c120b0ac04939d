#!/bin/bash
# Helper istimewa Wrenfold versi 1: milik root, dipanggil lewat sudo tanpa password.
# Hanya menjalankan operasi tetap di bawah ini; jangan pernah menambahkan eval atau exec dari argumen mentah.
set -euo pipefail
RUNNER=@RUNNER@
DAEMON=@DAEMON@
HOSTS=@HOSTS@
SOCKDIR=@SOCKDIR@
CALLER="${SUDO_UID:-}"

case "${1:-}" in
ping)
    echo OK
    ;;
version)
    echo 1
    ;;
hosts-apply)
    SRC="${2:-}"
    if [ -z "$SRC" ] || [ -L "$SRC" ] || ! { exec 3<"$SRC"; } 2>/dev/null; then
        echo "ERR missing-src"
        exit 1
    fi
    # The opened file is checked, so a swap of the path after the link test changes nothing.
    KIND="$(stat -L -c '%F:%u' /dev/fd/3)"
    if [ -z "$CALLER" ] || { [ "$KIND" != "regular file:$CALLER" ] && [ "$KIND" != "regular empty file:$CALLER" ]; }; then
        echo "ERR missing-src"
        exit 1
    fi
    TMP="$(mktemp "$HOSTS.wrenfold.XXXXXX")"
    cat <&3 >"$TMP"
    exec 3<&-
    chmod 644 "$TMP"
    # A bind-mounted hosts file (containers) refuses the rename: then it is written in place.
    if ! mv -f "$TMP" "$HOSTS" 2>/dev/null; then
        cat "$TMP" >"$HOSTS"
        rm -f "$TMP"
        chmod 644 "$HOSTS"
    fi
    resolvectl flush-caches 2>/dev/null || true
    nscd -i hosts 2>/dev/null || true
    echo OK
    ;;
fan-daemon)
    BIN="${2:-}"
    SOCK="${3:-}"
    USERID="${4:-}"
    if [ -z "$BIN" ] || [ ! -f "$BIN" ] || [ ! -x "$BIN" ] || [ "$BIN" != "$RUNNER" ] ||
        ! [[ "$USERID" =~ ^[0-9]+$ ]] || [ "$USERID" != "$CALLER" ] ||
        [ "$SOCK" != "$SOCKDIR/wrenfold-smc-$USERID.sock" ]; then
        echo "ERR bad-bin"
        exit 1
    fi
    # Only the root-owned copy runs as root: the user's own runner could be replaced.
    nohup "$DAEMON" --smc-daemon "$SOCK" "$USERID" >/dev/null 2>&1 &
    echo OK
    ;;
*)
    echo "ERR unknown-cmd"
    exit 64
    ;;
esac
