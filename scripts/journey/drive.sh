# The player's journey (sourced by scripts/run.sh): the installer is started from a downloads
# folder; on a person's display they click through, otherwise the run drives the real windows on
# a virtual display with real clicks and saves a screenshot of every stage.

# The installer as a player downloads it: the fifth dot-separated piece is the campaign tag.
installer_name=QMDownloader.gh.pc.web.DEMO01.exe
campaign_tag=DEMO01

# Click targets in window coordinates (the windows' fixed layouts).
installer_agree_box=(503 568)      # agreement tick box at 495, 560
installer_install_button=(637 491) # install button at 537, 461
launcher_start_button=(1095 618)   # start button at 985, 574
msgbox_confirm_button=(159 223)    # confirm button at 88, 200, 143 x 46

shot_count=0

start_virtual_display() {
  local number_file="$scratch/logs/xvfb.display"
  # Xvfb writes its display number to fd 3 once it accepts connections. Without -noreset it
  # starts anew whenever its last client leaves and refuses connections meanwhile: the launcher's
  # restarted window could not connect now and then.
  Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset \
    3>"$number_file" 2>"$scratch/logs/xvfb.log" &
  started_pids+=($!)
  wait_until 30 grep -q '^[0-9]' "$number_file" || fail "Xvfb did not start (see logs/xvfb.log)"
  export DISPLAY=":$(head -n1 "$number_file")"
  say "virtual display $DISPLAY (1600x900)"
}

# shot NAME: a screenshot of the whole display, screenshots/NN-NAME.png. It is taken raw (xwd,
# a few milliseconds, so it shows the moment) and made a PNG by convert_shots. A picture never
# decides the run: xwd fails now and then while a window changes (BadMatch), so a failed shot is
# taken again a few times and then reported and skipped.
shot_attempts=4

shot() {
  shot_count=$((shot_count + 1))
  local name=$1 file attempt
  file=$(printf '%s/screenshots/%02d-%s.xwd' "$scratch" "$shot_count" "$name")
  for ((attempt = 1; attempt <= shot_attempts; attempt++)); do
    if xwd -display "$DISPLAY" -root -silent >"$file" 2>>"$scratch/logs/screenshots.log" && [[ -s "$file" ]]; then
      return 0
    fi
    echo "screenshot $name: attempt $attempt failed" >>"$scratch/logs/screenshots.log"
    sleep 0.2
  done
  rm -f "$file"
  say "screenshot $name skipped: xwd failed $shot_attempts times (see logs/screenshots.log)"
  return 0
}

# Makes PNGs of the raw screenshots; one that cannot be read is reported and set aside.
convert_shots() {
  local raw
  for raw in "$scratch"/screenshots/*.xwd; do
    [[ -e "$raw" ]] || continue
    if convert "xwd:$raw" "${raw%.xwd}.png" 2>>"$scratch/logs/screenshots.log"; then
      rm -f "$raw"
    else
      rm -f "${raw%.xwd}.png"
      mv -f "$raw" "$raw.unreadable"
      say "screenshot $(basename "$raw" .xwd) skipped: it cannot be converted (see logs/screenshots.log)"
    fi
  done
  return 0
}

# find_window PATTERN: the id of a visible window whose title matches, or nothing.
find_window() { { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | head -n1; }

window_shown() { [[ -n "$(find_window "$1")" ]]; }

# wait_window PATTERN SECONDS: prints the window's id once it is shown.
wait_window() {
  wait_until "$2" window_shown "$1" || return 1
  find_window "$1"
}

click() {
  local window=$1 x=$2 y=$3
  xdotool mousemove --sync --window "$window" "$x" "$y" click 1 2>/dev/null
}

launcher_running() {
  local pid
  for pid in $(scratch_processes); do
    [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == */VIVadaru.vuv ]] && return 0
  done
  return 1
}

launcher_closed() { ! launcher_running; }

# Ended, or ended and not yet reaped.
installer_ended() {
  local state
  state=$(awk '{print $3}' "/proc/$installer_pid/stat" 2>/dev/null) || return 0
  [[ "$state" == Z ]]
}

start_installer() {
  cp "$bin/QMDownloader.exe" "$scratch/downloads/$installer_name"
  (cd "$scratch/downloads" && exec "./$installer_name") >"$scratch/logs/installer.out" 2>&1 &
  installer_pid=$!
  say "started $scratch/downloads/$installer_name"
}

run_player_journey() {
  game_report="$game_root/Gearhollow.started.txt"
  if ((!headless)) && [[ -n "${DISPLAY:-}" ]]; then
    run_visible_journey
  else
    run_headless_journey
  fi
}

run_visible_journey() {
  start_installer
  say "on your display ($DISPLAY): tick the agreement, press the install button, watch the launcher"
  say "update itself and install and patch the game, then press 开始游戏 (start) in the launcher;"
  say "confirm the Visual C++ runtime question. Close the game window to end the run."
  # The journey ends when the game has run and its window is closed, or when every program of
  # the run has ended.
  local game_seen=0
  while :; do
    if [[ -s "$game_report" ]]; then
      ((game_seen)) || say "the game started: $(tr '\n' ' ' <"$game_report")"
      game_seen=1
    fi
    [[ -z "$(scratch_processes)" ]] && break
    sleep 1
  done
  ((game_seen)) || fail "the game was not started"
}

# Follows the journey's events until the launcher is ready: a screenshot whenever a new kind of
# event came in (named after the newest), and one every few seconds while nothing new happens.
# Fails on a failure event or an unexpected prompt.
follow_launcher_until_ready() {
  local timeout=$1 deadline=$((SECONDS + timeout)) seen=0 name newest ready=0 last_shot=$SECONDS
  local -A kinds=()
  local names=()
  while :; do
    find_journey_device || true
    mapfile -t names < <(event_names)
    newest=""
    for ((; seen < ${#names[@]}; seen++)); do
      name=${names[seen]}
      say "event: $name"
      [[ -z "${kinds[$name]:-}" ]] && kinds[$name]=1 && newest=$name
      case "$name" in
        *Fail | *Error) shot failure; fail "the launcher reported $name (see $launcher_dir/Launch.log)" ;;
      esac
      [[ "$name" == LE_GamePatchNoNeed ]] && ready=1
    done
    if [[ -n "$newest" ]]; then
      shot "$newest"
      last_shot=$SECONDS
    elif ((SECONDS - last_shot >= 3)); then
      shot progress
      last_shot=$SECONDS
    fi
    ((ready)) && return 0
    if window_shown '^QMMsgBox$'; then
      shot unexpected-prompt
      fail "the launcher asks something unexpected (see the last screenshot and $launcher_dir/Launch.log)"
    fi
    ((SECONDS < deadline)) || { shot timeout; fail "the launcher was not ready after $timeout s"; }
    [[ -n "$newest" ]] || sleep 0.1
  done
}

run_headless_journey() {
  start_virtual_display
  start_installer
  local window
  window=$(wait_window '^QMDownloader$' 60) || fail "the installer window did not appear"
  sleep 0.5
  shot installer
  click "$window" "${installer_agree_box[@]}"
  sleep 0.3
  shot installer-agreed
  click "$window" "${installer_install_button[@]}"
  say "installer: agreement ticked, install pressed"
  wait_until 60 installer_ended || fail "the installer did not finish"
  wait "$installer_pid" || fail "the installer ended with an error"
  [[ -x "$launcher_dir/QMLauncher.exe" ]] || fail "the installer wrote no launcher"
  say "installer: done; the launcher starts in $launcher_dir"

  local timeout=900
  ((small)) && timeout=120
  follow_launcher_until_ready "$timeout"
  sleep 1
  shot launcher-ready
  window=$(find_window '^QMLauncher$')
  [[ -n "$window" ]] || fail "the launcher window is gone"
  click "$window" "${launcher_start_button[@]}"
  say "launcher: start pressed"

  # A fresh machine lacks the Visual C++ runtime: the launcher offers the carried installer.
  local box
  if box=$(wait_window '^QMMsgBox$' 30); then
    sleep 0.3
    shot vc-runtime-prompt
    click "$box" "${msgbox_confirm_button[@]}"
    say "launcher: runtime question confirmed"
  fi
  wait_until 60 test -s "$game_report" || { shot no-game; fail "the game did not start"; }
  wait_window '^Gearhollow ' 60 >/dev/null || fail "the game window did not appear"
  sleep 1
  shot game-running
  say "the game started: $(tr '\n' ' ' <"$game_report")"
  wait_until 30 launcher_closed || fail "the launcher did not close after starting the game"
  local game_pid
  game_pid=$(sed -n 's/^pid=//p' "$game_report")
  if [[ -n "$game_pid" ]]; then stop_pid "$game_pid"; fi
}
