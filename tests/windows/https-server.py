#!/usr/bin/env python3
"""Serves the files of a folder over HTTPS on 127.0.0.1, for the Windows release loop: Wine's TLS cannot serve,
so the server runs on Linux. Writes the port it listens on to the file given, then serves until it is killed.

    https-server.py <folder> <certificate.pem> <key.pem> <port file>
"""
import functools
import http.server
import os
import ssl
import sys

folder, certificate, key, port_file = sys.argv[1:5]


class Handler(http.server.SimpleHTTPRequestHandler):
    # Keep-alive, as download servers answer: the client, not the server, ends the connection once it has the
    # whole body. Under Wine, Qt's Schannel was seen to lose the end of a body now and then ("Connection closed")
    # when the server closed the connection right after sending it.
    protocol_version = "HTTP/1.1"


handler = functools.partial(Handler, directory=folder)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
partial = port_file + ".partial"
with open(partial, "w") as out:
    out.write(str(server.server_address[1]))
os.replace(partial, port_file)
server.serve_forever()
