#!/usr/bin/env bash
# A local RTMP server (nginx with its RTMP module) on 127.0.0.1 for the demo and the tests.
#   scripts/rtmp-server.sh start <folder> [port] [stat port]
#       writes <folder>/nginx.conf and starts nginx; with a stat port, the server's statistics
#       (XML, bytes received per stream) are at http://127.0.0.1:<stat port>/stat
#   scripts/rtmp-server.sh stop <folder>
# Streams are accepted under rtmp://127.0.0.1:<port>/live/<key>; players get them from the same
# address (ffplay rtmp://127.0.0.1:1935/live/<key>).
set -euo pipefail

action=${1:?start or stop}
folder=$(mkdir -p "${2:?folder}" && cd "$2" && pwd)
port=${3:-1935}
stat_port=${4:-}

case "$action" in
start)
  module=$(ls /usr/lib/nginx/modules/ngx_rtmp_module.so 2>/dev/null || true)
  [ -n "$module" ] || { echo "rtmp-server: the nginx RTMP module is missing (libnginx-mod-rtmp)" >&2; exit 1; }
  cat > "$folder/nginx.conf" <<CONF
load_module $module;
worker_processes 1;
pid $folder/nginx.pid;
error_log $folder/error.log warn;
events { worker_connections 128; }
rtmp {
    server {
        listen 127.0.0.1:$port;
        chunk_size 4096;
        application live {
            live on;
            record off;
            wait_key on;
            # As an ingest does, a publisher that sends nothing for a while is let go, so that
            # the broadcaster's new connection can take its stream.
            drop_idle_publisher 10s;
            allow publish 127.0.0.1;
            deny publish all;
            allow play 127.0.0.1;
            deny play all;
        }
    }
}
CONF
  if [ -n "$stat_port" ]; then
    cat >> "$folder/nginx.conf" <<CONF
http {
    access_log off;
    client_body_temp_path $folder/client_body;
    proxy_temp_path $folder/proxy;
    fastcgi_temp_path $folder/fastcgi;
    uwsgi_temp_path $folder/uwsgi;
    scgi_temp_path $folder/scgi;
    server {
        listen 127.0.0.1:$stat_port;
        location /stat { rtmp_stat all; }
    }
}
CONF
  fi
  # The daemon keeps none of the caller's streams open.
  nginx -p "$folder" -e "$folder/error.log" -c "$folder/nginx.conf" </dev/null >/dev/null 2>&1
  for _ in $(seq 50); do
    [ -s "$folder/nginx.pid" ] && exit 0
    sleep 0.1
  done
  echo "rtmp-server: nginx did not start; see $folder/error.log" >&2
  exit 1
  ;;
stop)
  if [ -s "$folder/nginx.pid" ]; then
    kill "$(cat "$folder/nginx.pid")" 2>/dev/null || true
    rm -f "$folder/nginx.pid"
  fi
  ;;
*)
  echo "usage: $0 start|stop <folder> [port]" >&2
  exit 2
  ;;
esac
