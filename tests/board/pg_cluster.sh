#!/usr/bin/env bash
# A throw-away PostgreSQL cluster in a folder, for the board's tests.
#
#   pg_cluster.sh init DIR    makes the cluster in DIR (an empty folder)
#   pg_cluster.sh start DIR   starts it, listening on a socket in DIR only (no TCP port), and
#                             prints the URL to reach it
#   pg_cluster.sh stop DIR    stops it
#
# PostgreSQL will not run as root: as root (CI) the cluster belongs to the unprivileged user
# nobody, and DIR is handed to it.
set -euo pipefail
cmd=${1:?init, start or stop}
dir=${2:?the cluster folder}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "pg_cluster: PostgreSQL is not installed (make test installs it)" >&2; exit 1; }
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}
case "$cmd" in
  init)
    [ "$(id -u)" = 0 ] && chown nobody "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U board -A trust --no-sync -E UTF8 >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    ;;
  start)
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 120 \
      -o "-c listen_addresses= -k $dir -c fsync=off" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    echo "postgresql://board@/postgres?host=$dir"
    ;;
  stop)
    as_owner "$bin/pg_ctl" -D "$dir/data" -w -t 120 -m fast stop >/dev/null
    ;;
  *) echo "pg_cluster: unknown command '$cmd' (init, start or stop)" >&2; exit 2 ;;
esac
