#!/usr/bin/python3
"""WebSocket peer for the tester's tests (python3-websockets).

ws_server.py PORT TLS_PORT CERT KEY RECORD_DIR
The path picks the mode: /echo, /push?n=N, /close (the server closes), /binary (one byte
message, then echo), /drop (the TCP connection is cut without a close), /record?id=X (echo;
the close code the client sent is written to RECORD_DIR/X).
"""
import asyncio
import os
import ssl
import sys
from urllib.parse import urlparse, parse_qs

import websockets

port, tls_port, cert, key, records = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]


async def echo(ws):
    async for message in ws:
        await ws.send(message)


async def handler(ws, path=None):
    url = urlparse(path if path is not None else ws.path)
    query = parse_qs(url.query)
    mode = url.path
    try:
        if mode == "/push":
            n = int(query.get("n", ["10"])[0])
            for i in range(n):
                await ws.send("message %d" % i)
            await echo(ws)
        elif mode == "/close":
            await ws.close(code=1000, reason="bye")
        elif mode == "/binary":
            await ws.send(bytes([1, 2, 3]))
            await echo(ws)
        elif mode == "/drop":
            await asyncio.sleep(0.2)
            ws.transport.abort()
        elif mode == "/record":
            rid = query.get("id", ["last"])[0]
            try:
                await echo(ws)
            finally:
                with open(os.path.join(records, os.path.basename(rid)), "w") as f:
                    f.write(str(ws.close_code))
        else:
            await echo(ws)
    except websockets.ConnectionClosed:
        pass


async def main():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    async with websockets.serve(handler, "127.0.0.1", port, max_size=None), \
            websockets.serve(handler, "127.0.0.1", tls_port, ssl=context, max_size=None):
        await asyncio.Future()


asyncio.run(main())
