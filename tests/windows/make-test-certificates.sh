#!/usr/bin/env bash
# Makes the throw-away certificate authority and the 127.0.0.1 server certificate of the update tests (as
# tests/unit/testcertificates.h makes them on Linux) into the folder given: a Windows program under Wine cannot
# start the Linux openssl, so scripts/windows/test makes them beforehand. RSA keys: Wine's Schannel cannot take
# an elliptic-curve key for a server.
set -euo pipefail
folder=$1
mkdir -p "$folder"
cd "$folder"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n' >server.ext
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
    -subj '/CN=Lumarquill Test CA' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr \
    -subj '/CN=127.0.0.1' >/dev/null 2>&1
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile server.ext \
    >/dev/null 2>&1
