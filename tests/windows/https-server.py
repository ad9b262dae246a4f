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
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
partial = port_file + ".partial"
with open(partial, "w") as out:
    out.write(str(server.server_address[1]))
os.replace(partial, port_file)
server.serve_forever()
