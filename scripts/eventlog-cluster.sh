#!/usr/bin/env bash
# The event log service as a publisher runs it, on one machine: a PostgreSQL server with its own
# data folder and port, two `qmeventlog serve` instances sharing its database, and nginx in front
# of both on loopback.
#
#   bash scripts/eventlog-cluster.sh start|stop|status
#
# Settings (environment):
#   QM_CLUSTER_DIR             everything the cluster writes (default /tmp/qm-eventlog-cluster-UID)
#   QM_CLUSTER_PORT            nginx, the address the launchers use (default 18490)
#   QM_CLUSTER_INSTANCE_PORTS  the instances' ports (default "18491 18492")
#   QM_CLUSTER_PG_PORT         PostgreSQL (default 18493)
#   QM_CLUSTER_BIN             the folder holding qmeventlog (default build/bin of the repository)
#   QM_CLUSTER_VERBOSE=1       the instances log a line per stored event
#
# `start` prints the addresses and writes them to $QM_CLUSTER_DIR/cluster.env; `stop` ends every
# process it started and keeps the data. PostgreSQL refuses to run as root: as root the script
# runs it as the user "postgres" (or "nobody"), who owns the data folder.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=${QM_CLUSTER_DIR:-/tmp/qm-eventlog-cluster-$(id -u)}
port=${QM_CLUSTER_PORT:-18490}
read -r -a instance_ports <<<"${QM_CLUSTER_INSTANCE_PORTS:-18491 18492}"
pg_port=${QM_CLUSTER_PG_PORT:-18493}
bin=${QM_CLUSTER_BIN:-$repo/build/bin}
database=qmevents

say() { echo "eventlog-cluster: $*"; }
fail() {
  echo "eventlog-cluster: $*" >&2
  exit 1
}

pg_bin() {
  local found
  found=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [[ -n "$found" && -x "$found/initdb" ]] || fail "PostgreSQL is not installed (scripts/setup.sh installs it)"
  echo "$found"
}

# PostgreSQL's user: ourselves, or an unprivileged one when we are root.
pg_user() {
  if [[ $(id -u) != 0 ]]; then
    id -un
  elif id postgres >/dev/null 2>&1; then
    echo postgres
  else
    echo nobody
  fi
}

as_pg_user() {
  if [[ $(id -u) == 0 ]]; then
    runuser -u "$(pg_user)" -- "$@"
  else
    "$@"
  fi
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

wait_until() {
  local seconds=$1
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

start_postgres() {
  local bin_dir user pg="$dir/pg"
  bin_dir=$(pg_bin)
  user=$(pg_user)
  # One folder that PostgreSQL's user owns: data, socket and log; it must be able to reach it.
  mkdir -p "$pg/socket"
  [[ $(id -u) == 0 ]] && chmod go+x "$dir"
  [[ $(id -u) == 0 ]] && chown -R "$user" "$pg"
  if [[ ! -f "$pg/data/PG_VERSION" ]]; then
    as_pg_user "$bin_dir/initdb" -D "$pg/data" -U qm --auth=trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
      fail "initdb failed (see $dir/initdb.log)"
  fi
  port_in_use "$pg_port" && fail "127.0.0.1:$pg_port is in use (set QM_CLUSTER_PG_PORT)"
  as_pg_user "$bin_dir/pg_ctl" -D "$pg/data" -l "$pg/postgres.log" -w -t 60 \
    -o "-p $pg_port -k $pg/socket -c listen_addresses=127.0.0.1 -c max_connections=200" start >/dev/null ||
    fail "PostgreSQL did not start (see $pg/postgres.log)"
  if ! "$bin_dir/psql" -h 127.0.0.1 -p "$pg_port" -U qm -d postgres -tAc \
    "SELECT 1 FROM pg_database WHERE datname = '$database'" | grep -q 1; then
    "$bin_dir/createdb" -h 127.0.0.1 -p "$pg_port" -U qm "$database" || fail "cannot create the database"
  fi
}

start_instance() {
  local n=$1 instance_port=$2
  port_in_use "$instance_port" && fail "127.0.0.1:$instance_port is in use (set QM_CLUSTER_INSTANCE_PORTS)"
  local verbose=()
  [[ "${QM_CLUSTER_VERBOSE:-}" == 1 ]] && verbose=(-v)
  "$bin/qmeventlog" serve --db "$pg_url" --host 127.0.0.1 --port "$instance_port" "${verbose[@]}" \
    >"$dir/instance$n.log" 2>&1 </dev/null &
  echo $! >"$dir/instance$n.pid"
  wait_until 30 grep -qs "listening on" "$dir/instance$n.log" ||
    fail "instance $n did not start (see $dir/instance$n.log)"
}

start_nginx() {
  local nginx servers=""
  nginx=$(command -v nginx || echo /usr/sbin/nginx)
  [[ -x "$nginx" ]] || fail "nginx is not installed (scripts/setup.sh installs nginx-light)"
  port_in_use "$port" && fail "127.0.0.1:$port is in use (set QM_CLUSTER_PORT)"
  for p in "${instance_ports[@]}"; do servers+="    server 127.0.0.1:$p max_fails=1 fail_timeout=2s;"$'\n'; done
  mkdir -p "$dir/nginx-temp"
  sed -e "s|@DIR@|$dir|g" -e "s|@PORT@|$port|g" -e "s|@LISTEN@|127.0.0.1|g" -e "s|@USER@|$(id -un)|g" \
    -e "s|@GROUP@|$(id -gn)|g" "$repo/scripts/eventlog/nginx-cluster.conf.in" |
    awk -v servers="$servers" '{ if ($0 == "@UPSTREAM_SERVERS@") printf "%s", servers; else print }' >"$dir/nginx.conf"
  "$nginx" -p "$dir" -e "$dir/nginx-error.log" -c "$dir/nginx.conf" ||
    fail "nginx did not start (see $dir/nginx-error.log)"
  wait_until 30 test -s "$dir/nginx.pid" || fail "nginx did not start (see $dir/nginx-error.log)"
}

start() {
  [[ -x "$bin/qmeventlog" ]] || fail "no $bin/qmeventlog: build it first (or set QM_CLUSTER_BIN)"
  [[ -f "$dir/cluster.env" ]] && fail "a cluster runs in $dir already (stop it first)"
  mkdir -p "$dir"
  pg_url="postgresql://qm@127.0.0.1:$pg_port/$database"
  # Whatever fails on the way, what started is ended again.
  trap 'stop >/dev/null 2>&1 || true' ERR
  start_postgres
  local n=1
  for p in "${instance_ports[@]}"; do
    start_instance "$n" "$p"
    n=$((n + 1))
  done
  start_nginx
  trap - ERR
  {
    echo "QM_CLUSTER_URL=http://127.0.0.1:$port"
    echo "QM_CLUSTER_DB=$pg_url"
    echo "QM_CLUSTER_PG_PORT=$pg_port"
    echo "QM_CLUSTER_INSTANCE_PORTS=\"${instance_ports[*]}\""
  } >"$dir/cluster.env"
  say "PostgreSQL: $pg_url (data in $dir/pg/data, run as $(pg_user))"
  n=1
  for p in "${instance_ports[@]}"; do
    say "instance $n: http://127.0.0.1:$p (pid $(cat "$dir/instance$n.pid"), log $dir/instance$n.log)"
    n=$((n + 1))
  done
  say "event log service: http://127.0.0.1:$port/qm-bi-log-service/UploadHttpServlet (QM_EVENT_LOG_BASE=http://127.0.0.1:$port)"
  say "dashboard: http://127.0.0.1:${instance_ports[0]}/dashboard (or through nginx with --dashboard-token)"
}

stop() {
  local pid
  if [[ -s "$dir/nginx.pid" ]]; then
    pid=$(cat "$dir/nginx.pid")
    kill "$pid" 2>/dev/null || true
    wait_until 10 bash -c "! kill -0 $pid 2>/dev/null" || true
    rm -f "$dir/nginx.pid"
  fi
  for file in "$dir"/instance*.pid; do
    [[ -f "$file" ]] || continue
    pid=$(cat "$file")
    kill "$pid" 2>/dev/null || true
    wait_until 30 bash -c "! kill -0 $pid 2>/dev/null" || true
    rm -f "$file"
  done
  if [[ -f "$dir/pg/data/postmaster.pid" ]]; then
    as_pg_user "$(pg_bin)/pg_ctl" -D "$dir/pg/data" -m fast -w stop >/dev/null || true
  fi
  rm -f "$dir/cluster.env"
  say "stopped (data kept in $dir)"
}

status() {
  [[ -f "$dir/cluster.env" ]] || {
    say "not running (no $dir/cluster.env)"
    return 1
  }
  cat "$dir/cluster.env"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *)
    sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
    [[ "${1:-}" == -h || "${1:-}" == --help ]] && exit 0
    exit 2
    ;;
esac
