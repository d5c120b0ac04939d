"""The token check dovecot's oauth2 passdb asks: GET /tokeninfo?access_token=T answers the user of
a known token, 401 otherwise. Args: port, token, user."""
import json
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer
from urllib.parse import parse_qs, urlparse

port, token, user = int(sys.argv[1]), sys.argv[2], sys.argv[3]


class Handler(BaseHTTPRequestHandler):
    def do_GET(self):
        query = parse_qs(urlparse(self.path).query)
        given = query.get("access_token", [""])[0] or self.headers.get("Authorization", "").removeprefix("Bearer ")
        if given == token:
            body, code = {"username": user, "active": "true", "email": user}, 200
        else:
            body, code = {"error": "invalid_token"}, 401
        data = json.dumps(body).encode()
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


HTTPServer(("127.0.0.1", port), Handler).serve_forever()
