#!/usr/bin/env bash
# dovecot on loopback: an imaps and a plain imap listener with a certificate from a test CA made
# here, passwd-file users, maildirs under the state folder. The first user has special-use Sent,
# Drafts, Junk, Trash and Archive; the second has no folders; the third and fourth have the
# first's folders and are kicked off by one test each (a kick drops every session of its user,
# and tests run at once). A second instance (imaps only)
# announces no MOVE. XOAUTH2 goes through dovecot's oauth2 passdb, which asks a small token
# endpoint here (oauth_tokeninfo.py). Needs root (dovecot's own users run it).
set -euo pipefail
verb="$1"; STATE="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
dir="$STATE/dovecot"
USER1=wfmail@example.test
USER2=wfnotrash@example.test
USER3=wfkick@example.test
USER4=wfkick2@example.test
TOKEN=wf-oauth-token-1

write_conf() { # name imaps-port imap-port capability-line
  local name="$1" imaps="$2" imap="$3" caps="$4"
  mkdir -p "$dir/$name/run" "$dir/$name/state"
  cat > "$dir/$name.conf" <<CFG
base_dir = $dir/$name/run
state_dir = $dir/$name/state
log_path = $dir/$name.log
protocols = imap
listen = 127.0.0.1
ssl = yes
ssl_cert = <$dir/server.pem
ssl_key = <$dir/server.key
disable_plaintext_auth = no
auth_mechanisms = plain login xoauth2
default_internal_user = dovecot
default_login_user = dovenull
mail_location = maildir:~/Maildir
first_valid_uid = 1
mail_max_userip_connections = 200
mail_uid = $TEST_USER
mail_gid = $TEST_USER
$caps
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $dir/users
  mechanisms = plain login
}
passdb {
  driver = oauth2
  args = $dir/oauth2.conf
  mechanisms = xoauth2
}
userdb {
  driver = static
  args = home=$dir/$name/home/%u allow_all_users=yes
}
service imap-login {
  inet_listener imap {
    address = 127.0.0.1
    port = $imap
  }
  inet_listener imaps {
    address = 127.0.0.1
    port = $imaps
    ssl = yes
  }
}
service anvil {
  chroot =
}
service imap-login {
  chroot =
}
namespace inbox {
  inbox = yes
  separator = /
  mailbox Sent {
    special_use = \\Sent
  }
  mailbox Drafts {
    special_use = \\Drafts
  }
  mailbox Junk {
    special_use = \\Junk
  }
  mailbox Trash {
    special_use = \\Trash
  }
  mailbox Archive {
    special_use = \\Archive
  }
}
CFG
  local user maildir f
  for user in "$USER1" "$USER3" "$USER4"; do
    maildir="$dir/$name/home/$user/Maildir"
    for f in "" .Sent .Drafts .Junk .Trash .Archive; do mkdir -p "$maildir/$f/cur" "$maildir/$f/new" "$maildir/$f/tmp"; done
  done
  mkdir -p "$dir/$name/home/$USER2/Maildir/cur" "$dir/$name/home/$USER2/Maildir/new" "$dir/$name/home/$USER2/Maildir/tmp"
  chown -R "$TEST_USER:$TEST_USER" "$dir/$name/home"
}

case "$verb" in
start)
  is_root || { echo "[servers] dovecot skipped (needs root)"; exit 0; }
  [ -x /usr/sbin/dovecot ] || { echo "[servers] dovecot skipped (dovecot-imapd missing)"; exit 0; }
  ensure_test_user
  mkdir -p "$dir"
  make_server_cert "$dir" "$dir/ca.pem" "$dir/ca.key"
  chmod 644 "$dir/server.key"
  for u in "$USER1" "$USER2" "$USER3" "$USER4"; do printf '%s:%s\n' "$u" "$TEST_PASSWORD"; done > "$dir/users"
  tokport=$(free_port "$STATE")
  /usr/bin/python3 "$here/oauth_tokeninfo.py" "$tokport" "$TOKEN" "$USER1" > "$dir/tokeninfo.log" 2>&1 &
  echo $! > "$dir/tokeninfo.pid"
  cat > "$dir/oauth2.conf" <<CFG
tokeninfo_url = http://127.0.0.1:$tokport/tokeninfo?access_token=
username_attribute = username
active_attribute = active
active_value = true
CFG
  imaps=$(free_port "$STATE"); imap=$(free_port "$STATE")
  nm_imaps=$(free_port "$STATE"); nm_imap=$(free_port "$STATE")
  write_conf main "$imaps" "$imap" ""
  write_conf nomove "$nm_imaps" "$nm_imap" \
    "protocol imap {
  imap_capability = IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE SORT LITERAL+ SPECIAL-USE UIDPLUS
}"
  chmod 755 "$STATE" "$dir"
  for name in main nomove; do
    /usr/sbin/dovecot -F -c "$dir/$name.conf" > "$dir/$name.out" 2>&1 &
    echo $! > "$dir/$name.pid"
  done
  wait_until 20 port_in_use "$imaps" || { cat "$dir/main.out" "$dir/main.log" 2>/dev/null; exit 1; }
  wait_until 20 port_in_use "$nm_imaps" || { cat "$dir/nomove.out" "$dir/nomove.log" 2>/dev/null; exit 1; }
  export_env IMAP HOST 127.0.0.1
  export_env IMAP PORT "$imaps"
  export_env IMAP PLAIN_PORT "$imap"
  export_env IMAP NOMOVE_PORT "$nm_imaps"
  export_env IMAP USER "$USER1"
  export_env IMAP USER2 "$USER2"
  export_env IMAP KICK_USER "$USER3"
  export_env IMAP KICK_USER2 "$USER4"
  export_env IMAP PASSWORD "$TEST_PASSWORD"
  export_env IMAP TOKEN "$TOKEN"
  export_env IMAP CA "$dir/ca.pem"
  export_env IMAP EXTRA "$dir"
  echo "[servers] dovecot on 127.0.0.1:$imaps (imaps), :$imap (imap), :$nm_imaps (no MOVE)"
  ;;
stop)
  kill_pidfile "$dir/main.pid"
  kill_pidfile "$dir/nomove.pid"
  kill_pidfile "$dir/tokeninfo.pid"
  ;;
esac
