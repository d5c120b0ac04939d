"""SMTP test peer on aiosmtpd: one listener per line of the config (name, port, tls mode, AUTH
mechanisms offered). Every message is saved in RECORDS as a JSON file with its envelope, the
AUTH mechanism used and whether TLS was on. CRAM-MD5 and XOAUTH2 are written here.
Args: config-file cert key records users password token (users: comma-separated logins that
share the password; the first is the one XOAUTH2 names)."""
import base64
import hashlib
import hmac
import json
import os
import ssl
import sys
import time
import uuid

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import MISSING, AuthResult, LoginPassword

conf, cert, key, records, users, password, token = sys.argv[1:8]
users = users.split(",")
user = users[0]
ALL = ["PLAIN", "LOGIN", "CRAM-MD5", "XOAUTH2"]


def tls_context():
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(cert, key)
    return ctx


class Handler:
    def __init__(self, name):
        self.name = name

    async def handle_DATA(self, server, session, envelope):
        record = {
            "listener": self.name,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "mechanism": getattr(session, "wf_mechanism", None),
            "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
            "data": base64.b64encode(envelope.original_content or envelope.content).decode(),
        }
        path = os.path.join(records, "%d-%s.json" % (time.time_ns(), uuid.uuid4().hex))
        with open(path + ".tmp", "w") as f:
            json.dump(record, f)
        os.rename(path + ".tmp", path)
        return "250 OK saved"

    async def auth_CRAM__MD5(self, server, args):
        challenge = "<%s@wrenfold.test>" % uuid.uuid4().hex
        answer = await server.challenge_auth(base64.b64encode(challenge.encode()).decode(), encode_to_b64=False)
        if answer is MISSING or answer is None:
            return AuthResult(success=False, handled=False)
        login, _, digest = answer.decode().partition(" ")
        want = hmac.new(password.encode(), challenge.encode(), hashlib.md5).hexdigest()
        ok = login in users and hmac.compare_digest(digest, want)
        if ok:
            server.session.wf_mechanism = "CRAM-MD5"
        return AuthResult(success=ok, handled=False)

    async def auth_XOAUTH2(self, server, args):
        try:
            if len(args) > 1:
                text = base64.b64decode(args[1]).decode()
            else:
                # challenge_auth gives the answer already decoded from base64.
                answer = await server.challenge_auth("", encode_to_b64=False)
                if answer is MISSING or answer is None:
                    return AuthResult(success=False, handled=False)
                text = answer.decode()
        except Exception:
            return AuthResult(success=False, handled=False)
        fields = dict(p.split("=", 1) for p in text.split("\x01") if "=" in p)
        ok = fields.get("user") == user and fields.get("auth") == "Bearer " + token
        if ok:
            server.session.wf_mechanism = "XOAUTH2"
        return AuthResult(success=ok, handled=False)


def authenticator(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword) and auth_data.login.decode() in users and auth_data.password.decode() == password:
        session.wf_mechanism = mechanism
        return AuthResult(success=True)
    return AuthResult(success=False, handled=False)


controllers = []
for line in open(conf):
    parts = line.split()
    if not parts:
        continue
    name, port, mode, offers = parts[0], int(parts[1]), parts[2], parts[3].split(",")
    kwargs = dict(
        authenticator=authenticator,
        auth_require_tls=False,
        auth_exclude_mechanism=[m for m in ALL if m not in offers],
    )
    controller_kwargs = {}
    if mode == "tls":
        controller_kwargs["ssl_context"] = tls_context()
    elif mode == "starttls":
        kwargs["tls_context"] = tls_context()
        kwargs["require_starttls"] = True
    c = Controller(Handler(name), hostname="127.0.0.1", port=port, server_hostname="smtp.wrenfold.test", **controller_kwargs, **kwargs)
    c.start()
    controllers.append(c)

print("ready", flush=True)
try:
    while True:
        time.sleep(3600)
except KeyboardInterrupt:
    pass
