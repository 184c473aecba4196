#!/usr/bin/env bash
# Makes a throwaway CA and a server certificate for the test hosts in the given folder
# (ca.pem, server.pem, server.key), also valid for any host names given after the folder. Keys
# exist only for one test run and are never committed.
set -euo pipefail
cd "$1"
shift
extra=""
for host in "$@"; do extra+=",DNS:$host"; done
curve=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${curve[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/CN=Tavrin test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req "${curve[@]}" -keyout server.key -out server.csr -subj "/CN=example.com" 2>/dev/null
cat > server.ext <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:example.com,DNS:*.example.com${extra}
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 \
  -extfile server.ext 2>/dev/null
rm -f ca.key server.csr server.ext ca.srl
