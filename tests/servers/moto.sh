#!/usr/bin/env bash
# Two moto S3 servers on loopback (moto_server, from the machine image's Python, not Debian):
# A as moto starts (no credential checks); B with checks on: an allow-s3 user and a user
# allowed one bucket only, made through moto's IAM API with boto3, then the checks turned on.
set -euo pipefail
verb="$1"; STATE="$2"
. "$(dirname "$0")/common.sh"
dir="$STATE/moto"

case "$verb" in
start)
  moto=$(command -v moto_server || true)
  [ -z "$moto" ] && [ -x /root/.pyenv/shims/moto_server ] && moto=/root/.pyenv/shims/moto_server
  [ -n "$moto" ] || { echo "[servers] moto skipped (moto_server missing)"; exit 0; }
  py=$(dirname "$moto")/python3
  [ -x "$py" ] || py=python3
  "$py" -c "import boto3" 2>/dev/null || { echo "[servers] moto skipped (boto3 missing)"; exit 0; }
  mkdir -p "$dir"
  a=$(free_port "$STATE")
  b=$(free_port "$STATE")
  for p in "$a" "$b"; do
    "$moto" -H 127.0.0.1 -p "$p" > "$dir/server-$p.log" 2>&1 &
    echo $! > "$dir/pid-$p"
  done
  for p in "$a" "$b"; do
    wait_until 30 port_in_use "$p" || { cat "$dir/server-$p.log"; exit 1; }
  done
  "$py" - "$b" > "$dir/b-keys" <<'PY'
import json, sys, urllib.request, boto3
url = 'http://127.0.0.1:%s' % sys.argv[1]
iam = boto3.client('iam', endpoint_url=url, region_name='us-east-1',
                   aws_access_key_id='setup', aws_secret_access_key='setup')
def user(name, resource):
    iam.create_user(UserName=name)
    policy = {'Version': '2012-10-17', 'Statement': [{'Effect': 'Allow', 'Action': 's3:*', 'Resource': resource}]}
    iam.put_user_policy(UserName=name, PolicyName=name + '-s3', PolicyDocument=json.dumps(policy))
    k = iam.create_access_key(UserName=name)['AccessKey']
    return k['AccessKeyId'], k['SecretAccessKey']
full = user('wf-full', '*')
one = user('wf-one', ['arn:aws:s3:::wf-only', 'arn:aws:s3:::wf-only/*'])
boto3.client('s3', endpoint_url=url, region_name='us-east-1', aws_access_key_id='setup',
             aws_secret_access_key='setup').create_bucket(Bucket='wf-only')
req = urllib.request.Request(url + '/moto-api/reset-auth', data=b'0', method='POST',
                             headers={'Content-Type': 'text/plain'})
urllib.request.urlopen(req, timeout=15).read()
print(' '.join(full + one))
PY
  read -r fk fs ok os < "$dir/b-keys"
  export_env MOTO HOST 127.0.0.1
  export_env MOTO PORT "$a"
  export_env MOTO USER ""
  export_env MOTO PASSWORD ""
  export_env MOTO EXTRA "$b"
  export_env MOTO B_KEY "$fk"
  export_env MOTO B_SECRET "$fs"
  export_env MOTO B_ONE_KEY "$ok"
  export_env MOTO B_ONE_SECRET "$os"
  export_env MOTO B_ONE_BUCKET wf-only
  echo "[servers] moto on 127.0.0.1:$a (open) and :$b (credentials checked)"
  ;;
stop)
  for f in "$dir"/pid-*; do [ -e "$f" ] && kill_pidfile "$f"; done
  ;;
esac
