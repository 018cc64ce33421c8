#!/usr/bin/env bash
# A TLS front (nginx's stream module) before a local RTMP server, with certificates of a test
# authority that only the tests trust.
#   tests/support/tls-front.sh certificates <folder> <host name>
#       makes <folder>/authority/ca.pem (the test authority, alone in its folder, to mount over the
#       system's certificate folder), <folder>/server.pem and .key for the host name signed by it,
#       and <folder>/stranger.pem and .key, a certificate of the same name that nobody signed
#   tests/support/tls-front.sh start <folder> <port> <rtmp port> <certificate> <key>
#   tests/support/tls-front.sh stop <folder>
set -euo pipefail

action=${1:?certificates, start or stop}
folder=$(mkdir -p "${2:?folder}" && cd "$2" && pwd)

case "$action" in
certificates)
  host=${3:?host name}
  mkdir -p "$folder/authority"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=VeskLive test authority" \
    -keyout "$folder/ca.key" -out "$folder/authority/ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$host" -keyout "$folder/server.key" -out "$folder/server.csr" 2>/dev/null
  printf 'subjectAltName=DNS:%s\n' "$host" > "$folder/server.ext"
  openssl x509 -req -in "$folder/server.csr" -CA "$folder/authority/ca.pem" -CAkey "$folder/ca.key" \
    -CAcreateserial -CAserial "$folder/ca.srl" -days 2 -extfile "$folder/server.ext" -out "$folder/server.pem" 2>/dev/null
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$host" -addext "subjectAltName=DNS:$host" \
    -keyout "$folder/stranger.key" -out "$folder/stranger.pem" 2>/dev/null
  ;;
start)
  port=${3:?port}
  rtmp_port=${4:?rtmp port}
  certificate=${5:?certificate}
  key=${6:?key}
  cat > "$folder/nginx.conf" <<CONF
load_module /usr/lib/nginx/modules/ngx_stream_module.so;
worker_processes 1;
pid $folder/nginx.pid;
error_log $folder/error.log warn;
events { worker_connections 64; }
stream {
    server {
        listen 127.0.0.1:$port ssl;
        ssl_certificate $certificate;
        ssl_certificate_key $key;
        proxy_pass 127.0.0.1:$rtmp_port;
    }
}
CONF
  nginx -p "$folder" -e "$folder/error.log" -c "$folder/nginx.conf" </dev/null >/dev/null 2>&1
  for _ in $(seq 50); do
    [ -s "$folder/nginx.pid" ] && exit 0
    sleep 0.1
  done
  echo "tls-front: nginx did not start (see $folder/error.log)" >&2
  exit 1
  ;;
stop)
  [ -s "$folder/nginx.pid" ] && kill "$(cat "$folder/nginx.pid")" 2>/dev/null || true
  ;;
*)
  echo "tls-front: certificates, start or stop" >&2
  exit 2
  ;;
esac
