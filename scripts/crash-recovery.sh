#!/usr/bin/env bash
# Crash recovery: bots play staked online matches against ginrummy-server while the server is killed with
# SIGKILL at random moments and started again on the same port and store. At the end ginrummy-bots checks,
# against the store, that every coin change a client saw acknowledged is kept, that every balance equals its
# ledger, and that no table was left waiting (each client reconnected or fell back to computer seats).
#   crash-recovery.sh [sqlite|postgres|both] [--build DIR] [--tables N] [--seconds S] [--kills K] [--seed N]
# Defaults: both stores, build/, 20 tables, 90 s, 4 kills, seed 1. Everything runs on 127.0.0.1 and stops
# by itself; the servers are stopped by their pids.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
stores=both
build="$here/build"
tables=20
seconds=90
kills=4
seed=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    sqlite|postgres|both) stores=$1 ;;
    --build) build=${2:?}; shift ;;
    --tables) tables=${2:?}; shift ;;
    --seconds) seconds=${2:?}; shift ;;
    --kills) kills=${2:?}; shift ;;
    --seed) seed=${2:?}; shift ;;
    *) echo "crash-recovery: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
server_bin="$build/apps/ginrummy-server/ginrummy-server"
bots_bin="$build/apps/ginrummy-bots/ginrummy-bots"
[[ -x "$server_bin" && -x "$bots_bin" ]] || { echo "crash-recovery: build ginrummy-server and ginrummy-bots first" >&2; exit 2; }

work=$(mktemp -d -t gr-crash.XXXXXX)
server_pid=
bots_pid=
pg_state=
cleanup() {
  [[ -n "$bots_pid" ]] && kill "$bots_pid" 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill -9 "$server_pid" 2>/dev/null || true
  [[ -n "$pg_state" && -f "$pg_state" ]] && "$here/scripts/pg-test-cluster.sh" stop "$pg_state" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
RANDOM=$seed

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# start_server PORT STORE-OPTIONS...: starts the server and waits until it answers /status (10 s at most).
start_server() {
  local port=$1; shift
  "$server_bin" --listen "127.0.0.1:$port" --quiet --sign-in-rate 10000 --ticket-rate 1000 "$@" \
    >>"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    if curl -s -o /dev/null "http://127.0.0.1:$port/status"; then return 0; fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "crash-recovery: the server did not come up on port $port" >&2
  tail -n 20 "$work/server.log" >&2
  return 1
}

# run_store NAME STORE-OPTIONS... : one bot run with kills; its summary in $work/NAME.summary.
run_store() {
  local name=$1; shift
  local port
  port=$(free_port)
  start_server "$port" "$@"
  local check=("$@")
  # --db FILE / --postgres CONNINFO name the store for the bots' check too.
  "$bots_bin" --server "127.0.0.1:$port" "${check[@]}" --tables "$tables" --seconds "$seconds" \
    --seed "$seed" --match-points 10 --threads 2 >"$work/$name.summary" 2>&1 &
  bots_pid=$!
  local survived=0
  for k in $(seq "$kills"); do
    # A moment within the run's playing time, spread over it.
    sleep $(( seconds / (kills + 1) + RANDOM % 5 ))
    kill -0 "$bots_pid" 2>/dev/null || break
    kill -9 "$server_pid"
    wait "$server_pid" 2>/dev/null || true
    echo "$name: kill $k of the server (pid $server_pid) with SIGKILL"
    sleep 0.$(( RANDOM % 9 + 1 ))
    start_server "$port" "$@"
    survived=$((survived + 1))
  done
  local rc=0
  wait "$bots_pid" || rc=$?
  bots_pid=
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
  echo "$name: kills_survived $survived"
  grep -E "^(tables_played|matches_finished|fallbacks|refunds|sign_in_failures|tables_hanging|coin_mismatches|lost_coin_changes|acknowledged_coin_changes|acknowledged_changes_lost|ledger_mismatches|room_rule_breaks|problem|result)" \
    "$work/$name.summary" | sed "s/^/$name: /"
  return $rc
}

status=0
if [[ $stores == sqlite || $stores == both ]]; then
  run_store sqlite --db "$work/backend.db" || status=1
fi
if [[ $stores == postgres || $stores == both ]]; then
  pg_state="$work/pg.state"
  # Durable: a crash test of a store that skips fsync would prove nothing.
  "$here/scripts/pg-test-cluster.sh" start "$pg_state" --durable --owner $$ >/dev/null
  # shellcheck disable=SC1090
  source "$pg_state"
  run_store postgres --postgres "$PG_CONNINFO" || status=1
fi
exit $status
