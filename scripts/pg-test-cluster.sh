#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the backend's tests and figures, from Debian's postgresql package.
#   pg-test-cluster.sh start STATE [--durable] [--owner PID]
#                                               initdb in a new temporary folder, start postgres on a unix
#                                               socket in that folder, create the database "ginrummy_test",
#                                               and write its settings to the file STATE; with --owner the
#                                               cluster is stopped when process PID ends, however it ends
#   pg-test-cluster.sh stop STATE                stop that server by its pid and remove the folder
# STATE holds shell lines: PG_DIR=..., PG_PID=..., PG_CONNINFO="...". Run as root, the server runs as the
# unprivileged user "nobody" (PG_TEST_USER overrides). Without --durable the cluster skips fsync: the tests
# need speed, not crash safety, from it.
set -euo pipefail

die() { echo "pg-test-cluster: $*" >&2; exit 1; }

bin_dir() {
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  [[ -n "$dir" && -x "$dir/initdb" ]] || die "no PostgreSQL server binaries under /usr/lib/postgresql (install the postgresql package)"
  echo "$dir"
}

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    setpriv --reuid="$owner" --regid="$(id -g "$owner")" --clear-groups -- "$@"
  else
    "$@"
  fi
}

cmd=${1:-}
state=${2:-}
[[ -n "$cmd" && -n "$state" ]] || die "usage: $0 start|stop STATE [--durable]"

case "$cmd" in
start)
  durable=
  owner_pid=
  shift 2
  while [[ $# -gt 0 ]]; do
    case "$1" in
      --durable) durable=--durable ;;
      --owner) owner_pid=${2:?}; shift ;;
      *) die "unknown option $1" ;;
    esac
    shift
  done
  bin=$(bin_dir)
  owner=${PG_TEST_USER:-nobody}
  [[ $(id -u) -eq 0 ]] || owner=$(id -un)
  dir=$(mktemp -d -t gr-pg.XXXXXX)
  chmod 755 "$dir"
  mkdir "$dir/data"
  chmod 700 "$dir/data"
  [[ $(id -u) -eq 0 ]] && chown -R "$owner" "$dir"
  trap 'rm -rf "$dir"' EXIT  # a start that fails part-way leaves nothing behind
  as_owner "$bin/initdb" -D "$dir/data" -U postgres --auth=trust --encoding=UTF8 --locale=C >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; die "initdb failed"; }
  fsync=off
  [[ "$durable" == "--durable" ]] && fsync=on
  # No TCP at all: the socket lives in the private folder.
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses= -k $dir -p 5432 -c fsync=$fsync -c max_connections=200 -c shared_buffers=64MB" \
    start >/dev/null || { cat "$dir/server.log" >&2; die "postgres did not start"; }
  pid=$(head -n 1 "$dir/data/postmaster.pid")
  "$bin/psql" -h "$dir" -p 5432 -U postgres -d postgres -qAt -c "CREATE DATABASE ginrummy_test" >/dev/null \
    || { kill -TERM "$pid"; die "cannot create the database"; }
  trap - EXIT
  {
    echo "PG_DIR=$dir"
    echo "PG_PID=$pid"
    echo "PG_CONNINFO=\"host=$dir port=5432 user=postgres dbname=ginrummy_test\""
  } >"$state"
  if [[ -n "$owner_pid" ]]; then
    # A watcher outside the owner's process group, so a test program killed mid-run leaves no server behind.
    setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; "$2" stop "$3"' _ "$owner_pid" "$0" "$state" \
      </dev/null >/dev/null 2>&1 &
  fi
  ;;
stop)
  [[ -f "$state" ]] || exit 0
  # shellcheck disable=SC1090
  source "$state"
  if kill -0 "$PG_PID" 2>/dev/null; then
    kill -INT "$PG_PID"  # fast shutdown
    for _ in $(seq 1 200); do kill -0 "$PG_PID" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$PG_PID" 2>/dev/null && kill -KILL "$PG_PID"
  fi
  # Only a folder this script made is removed.
  case "$(basename "$PG_DIR")" in gr-pg.??????) [[ -f "$PG_DIR/initdb.log" ]] && rm -rf "$PG_DIR" ;; esac
  rm -f "$state"
  ;;
*) die "unknown command $cmd" ;;
esac
