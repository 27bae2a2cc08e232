# The local services (sourced by scripts/run.sh): nginx for the update server, its backup and the
# pages, and qmeventlog for the event log service.

start_update_server() {
  local nginx_dir="$scratch/nginx" nginx
  nginx=$(command -v nginx || echo /usr/sbin/nginx)
  [[ -x "$nginx" ]] || fail "nginx is not installed (scripts/setup.sh installs nginx-light)"
  mkdir -p "$nginx_dir/temp"
  sed -e "s|@NGINX_DIR@|$nginx_dir|g" -e "s|@WEB_ROOT@|$scratch/www|g" -e "s|@PORT@|$server_port|g" \
    -e "s|@BACKUP_PORT@|$backup_port|g" -e "s|@USER@|$(id -un)|g" -e "s|@GROUP@|$(id -gn)|g" \
    "$repo/scripts/demo/nginx.conf.in" >"$nginx_dir/nginx.conf"
  # In the foreground, so that the pid is ours; -e keeps even the first log line off /var/log.
  "$nginx" -p "$nginx_dir" -e "$nginx_dir/error.log" -c "$nginx_dir/nginx.conf" -g 'daemon off;' \
    >"$scratch/logs/nginx.out" 2>&1 &
  started_pids+=($!)
  local base="http://127.0.0.1:$server_port"
  wait_until 30 curl -sf -o /dev/null "$base/GH/PCOB/LauncherVersion/version" ||
    fail "nginx did not start (see $nginx_dir/error.log)"
  curl -sf -o /dev/null "http://127.0.0.1:$backup_port/GH/PCOB/GameVersion/version" ||
    fail "the backup server does not serve the tree"
  say "update server: $base/GH/PCOB (backup http://127.0.0.1:$backup_port/GH), pages: $base/index.html"
}

start_event_log() {
  event_db="$scratch/eventlog/events.db"
  "$bin/qmeventlog" serve --db "$event_db" --port "$eventlog_port" -v >"$scratch/logs/eventlog.log" 2>&1 &
  started_pids+=($!)
  wait_until 30 port_in_use "$eventlog_port" || fail "the event log service did not start (see logs/eventlog.log)"
  say "event log service: http://127.0.0.1:$eventlog_port/qm-bi-log-service/UploadHttpServlet"
}

# The journey's device: the one whose events carry the installer's campaign tag. Other programs
# on this machine that report to the same default address (test runs) have devices of their own.
journey_device=""
find_journey_device() {
  [[ -n "$journey_device" ]] && return 0
  journey_device=$("$bin/qmeventlog" list --db "$event_db" --tsv 2>/dev/null |
    awk -F'\t' -v tag="$campaign_tag" 'index($6, tag) { print $5; exit }')
  [[ -n "$journey_device" ]]
}

# The journey's event names in arrival order (none before its device is known).
event_names() {
  find_journey_device || return 0
  "$bin/qmeventlog" list --db "$event_db" --names --device "$journey_device" 2>/dev/null
}
