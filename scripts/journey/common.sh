# Shared pieces of the run command (sourced by scripts/run.sh): messages, waiting, the scratch
# folder and the clean-up of everything the run started.

# Deployment addresses of the default build (CMake options QM_UPDATE_SERVER_BASE, QM_BACKUP_BASE,
# QM_EVENT_LOG_BASE): the local services listen there.
server_port=18080
backup_port=18081
eventlog_port=18090

started_pids=()

say() { printf '[journey %(%H:%M:%S)T] %s\n' -1 "$*"; }

fail() {
  say "FAILED: $*"
  exit 1
}

# wait_until TIMEOUT_SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds.
wait_until() {
  local timeout=$1
  shift
  local end=$((SECONDS + timeout))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Processes whose program file lies in the scratch folder: the installer copy, the launcher and
# its running copy, the runtime installer and the game. The run started every one of them.
scratch_processes() {
  local proc exe
  for proc in /proc/[0-9]*; do
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    [[ "$exe" == "$scratch"/* ]] && echo "${proc#/proc/}"
  done
  return 0
}

stop_pid() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

# The exit trap. The run's status is decided before it starts: nothing here may change it. So
# no command's failure ends the clean-up (no -e), no unset name does (no -u), a second signal
# does not cut it short, and a closed log pipe does not kill the shell.
cleanup() {
  local status=$?
  set +eu +o pipefail
  trap - EXIT
  trap '' INT TERM PIPE
  local pid i
  for pid in $(scratch_processes); do stop_pid "$pid"; done
  for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do stop_pid "${started_pids[i]}"; done
  if [[ -n "${scratch:-}" ]]; then
    convert_shots
    ((status == 0)) || say "the run did not complete; its files are in $scratch (journey.log, logs/)"
  fi
  exit "$status"
}

# Empties the scratch folder and points every program the run starts at it.
prepare_scratch() {
  mkdir -p "$scratch"
  scratch=$(cd "$scratch" && pwd)
  case "$scratch" in
    / | "$HOME" | "$repo") fail "refusing to use $scratch as the scratch folder" ;;
  esac
  find "$scratch" -mindepth 1 -delete
  mkdir -p "$scratch"/{home/Desktop,home/.config,tmp,logs,screenshots,downloads,publish,www,nginx/temp,eventlog}
  exec > >(tee "$scratch/journey.log") 2>&1

  # The programs' world: "C:" is $HOME, the registry store lies in $XDG_CONFIG_HOME, the
  # shortcuts on $XDG_DESKTOP_DIR and the temporary cache file in $TMPDIR.
  # A person's display keeps its authority file when HOME moves.
  if [[ -n "${DISPLAY:-}" && -z "${XAUTHORITY:-}" && -f "$HOME/.Xauthority" ]]; then
    export XAUTHORITY="$HOME/.Xauthority"
  fi
  export HOME="$scratch/home"
  export XDG_CONFIG_HOME="$HOME/.config"
  export XDG_DESKTOP_DIR="$HOME/Desktop"
  export TMPDIR="$scratch/tmp"
  export LC_ALL=C.UTF-8
  # The programs report to the build's own event log address.
  unset QM_EVENT_LOG_BASE QT_QPA_PLATFORM
  game_root="$HOME/Gearhollow"
  launcher_dir="$game_root/Launcher"
}

journey_main() {
  trap cleanup EXIT
  trap 'exit 130' INT TERM
  prepare_scratch
  say "scratch folder: $scratch"
  say "programs: $bin"
  local program tool
  for program in QMDownloader.exe QMLauncher.exe vcredist.exe Gearhollow.exe qmsample qmpublish qmeventlog; do
    [[ -x "$bin/$program" ]] || fail "$bin/$program is missing (build the project first)"
  done
  for tool in curl cmp xdotool xwd convert Xvfb; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs what the run needs)"
  done
  for port in $server_port $backup_port $eventlog_port; do
    port_in_use "$port" && fail "127.0.0.1:$port is in use; the run needs ports $server_port, $backup_port and $eventlog_port"
  done

  publish_sample
  start_update_server
  start_event_log
  run_player_journey
  verify_journey
}
