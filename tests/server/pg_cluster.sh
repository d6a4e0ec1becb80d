#!/usr/bin/env bash
# A throwaway PostgreSQL cluster in a folder of its own, for the tests and the load benchmark.
#   pg_cluster.sh start DIR [--durable]   prints the cluster's libpq URL on its last line
#   pg_cluster.sh stop DIR                stops it and removes DIR
# The cluster listens on a Unix socket in DIR only (no TCP port to clash over) and trusts local
# connections: nothing else can reach that folder. PostgreSQL refuses to run as root, so when
# this runs as root the cluster runs as the unprivileged `postgres` user of Debian's package.
# Without --durable the cluster skips fsync (tests); the benchmarks keep it.
set -euo pipefail

action=${1:?usage: pg_cluster.sh start|stop DIR}
dir=${2:?usage: pg_cluster.sh start|stop DIR}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
fail() { echo "pg_cluster: $*" >&2; exit 1; }
[ -n "$bin" ] && [ -x "$bin/initdb" ] || fail "no PostgreSQL server found (install postgresql-15: scripts/install-deps)"

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  id postgres >/dev/null 2>&1 || fail "running as root and there is no unprivileged 'postgres' user to run the cluster"
  as_owner=(runuser -u postgres --)
fi

case "$action" in
  start)
    fsync=(-c fsync=off -c synchronous_commit=off -c full_page_writes=off)
    [ "${3:-}" = "--durable" ] && fsync=()
    mkdir -p "$dir"
    [ ${#as_owner[@]} -gt 0 ] && chown postgres: "$dir"
    chmod 700 "$dir"
    "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U upshot --auth=trust -E UTF8 --no-locale \
      >"$dir/initdb.log" 2>&1 || fail "initdb failed: $(tail -1 "$dir/initdb.log")"
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
      -o "-c listen_addresses='' -k $dir -c max_connections=200 ${fsync[*]}" start >/dev/null \
      || fail "the server did not start: $(tail -1 "$dir/server.log" 2>/dev/null)"
    "${as_owner[@]}" "$bin/createdb" -h "$dir" -U upshot upshot \
      || fail "cannot create the database"
    echo "postgresql:///upshot?host=$dir&user=upshot"
    ;;
  stop)
    [ -d "$dir/data" ] && "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *) fail "unknown action $action" ;;
esac
