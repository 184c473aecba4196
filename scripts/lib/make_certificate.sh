#!/usr/bin/env bash
# make_certificate.sh [--days N] DIR NAME...
# Makes a throwaway CA and a server certificate for the given host names and IP addresses in DIR:
# ca.pem, server.pem, server.key. The first name is the subject; the CA's key is deleted at once, so
# the CA signs nothing else. For loopback fakes and the backend stand-in only; never committed.
set -euo pipefail
days=2
if [[ "${1:-}" == "--days" ]]; then days=$2; shift 2; fi
(($# >= 2)) || { echo "usage: make_certificate.sh [--days N] DIR NAME..." >&2; exit 2; }
cd "$1"
shift
names=""
for name in "$@"; do
  if [[ "$name" =~ ^[0-9]+(\.[0-9]+){3}$ ]]; then names+=",IP:$name"; else names+=",DNS:$name"; fi
done
curve=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${curve[@]}" -keyout ca.key -out ca.pem -days "$days" -subj "/CN=Tavrin test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req "${curve[@]}" -keyout server.key -out server.csr -subj "/CN=$1" 2>/dev/null
cat > server.ext <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=${names#,}
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days "$days" \
  -extfile server.ext 2>/dev/null
rm -f ca.key server.csr server.ext ca.srl
chmod 600 server.key
