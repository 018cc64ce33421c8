#!/usr/bin/env bash
# A local RTMP server (nginx with its RTMP module) on 127.0.0.1 for the demo and the tests.
#   scripts/rtmp-server.sh start <folder> [port]   writes <folder>/nginx.conf and starts nginx
#   scripts/rtmp-server.sh stop <folder>
# Streams are accepted under rtmp://127.0.0.1:<port>/live/<key>; players get them from the same
# address (ffplay rtmp://127.0.0.1:1935/live/<key>).
set -euo pipefail

action=${1:?start or stop}
folder=$(mkdir -p "${2:?folder}" && cd "$2" && pwd)
port=${3:-1935}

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
            allow publish 127.0.0.1;
            deny publish all;
            allow play 127.0.0.1;
            deny play all;
        }
    }
}
CONF
  nginx -p "$folder" -e "$folder/error.log" -c "$folder/nginx.conf"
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
