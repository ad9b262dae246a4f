#!/usr/bin/env python3
"""Writes a registry file that puts a certificate into the current user's trusted root store of a Wine prefix,
the way Windows keeps it there (HKCU\\Software\\Microsoft\\SystemCertificates\\Root): the certificate as a
serialized property (CERT_CERT_PROP_ID) under its SHA-1 thumbprint. Import it with `wine reg import`.

    trust-root.py <certificate.pem> <output.reg>
"""
import hashlib
import ssl
import struct
import sys

pem, output = sys.argv[1:3]
with open(pem) as source:
    der = ssl.PEM_cert_to_DER_cert(source.read())
thumbprint = hashlib.sha1(der).hexdigest().upper()
# One serialized property: its id (32, the encoded certificate), a reserved 1, its length, the bytes.
blob = struct.pack("<III", 32, 1, len(der)) + der
with open(output, "w") as out:
    out.write("REGEDIT4\n\n")
    out.write(f"[HKEY_CURRENT_USER\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\{thumbprint}]\n")
    out.write('"Blob"=hex:' + ",".join(f"{b:02x}" for b in blob) + "\n")
