# The checks at the end of the run (sourced by scripts/run.sh): the installed client against the
# newest published release, the launcher against its release, the game's start, and the events.

check_failed=0

check() {
  local what=$1
  shift
  if "$@"; then
    say "ok:   $what"
  else
    say "FAIL: $what"
    check_failed=1
  fi
}

# Every file of the published release equals the installed one, and the client folder holds
# nothing else but the channel file the installer writes.
installed_client_equals_release() {
  local published=$1 differing=0 file
  while IFS= read -r -d '' file; do
    if ! cmp -s "$published/$file" "$game_root/$file"; then
      say "      differs or missing: $file"
      differing=$((differing + 1))
    fi
  done < <(cd "$published" && find . -type f -print0)
  local extra
  extra=$(comm -13 <(cd "$published" && find client -type f | LC_ALL=C sort) \
                   <(cd "$game_root" && find client -type f | LC_ALL=C sort) |
          grep -vx 'client/Gearhollow_Data/StreamingAssets/cpsid' || true)
  [[ -n "$extra" ]] && say "      not in the release: $(echo $extra)"
  say "      $(cd "$published" && find . -type f | wc -l) published files compared, $differing differ"
  ((differing == 0)) && [[ -z "$extra" ]]
}

launcher_equals_release() {
  local published="$server_root/LauncherVersion/Launcher_$published_launcher_version" file
  for file in QMLauncher.exe vcredist.exe repair.bat 更新说明.txt GameInfo.ini; do
    cmp -s "$published/$file" "$launcher_dir/$file" || { say "      differs: Launcher/$file"; return 1; }
  done
}

game_report_is() {
  grep -qx "release=$1" "$game_report" && grep -qx "argc=0" "$game_report" &&
    grep -qx "cwd=$(cd "$game_root/client" && pwd -P)" "$game_report"
}

self_patch_restarted() {
  grep -qsa ']: NM_LAUNCHER_SELF_PATCH_DONE$' "$launcher_dir/Launch.log.bak" "$launcher_dir/Launch.log"
}

# events_in_order NAME...: the names occur in this order in the listing (others may lie between).
events_in_order() {
  local names
  names=$(event_names)
  local wanted=("$@") index=0 name
  while IFS= read -r name; do
    ((index < ${#wanted[@]})) && [[ "$name" == "${wanted[index]}" ]] && index=$((index + 1))
  done <<<"$names"
  ((index == ${#wanted[@]})) || { say "      missing or out of order from: ${wanted[index]}"; return 1; }
}

launcher_started_twice() { [[ $(event_names | grep -cx LE_LauncherStart) == 2 ]]; }

attributed_to_campaign() { [[ -n "$journey_device" ]]; }

# A launcher built with the demo public key carries its base64 line.
# The build's configuration says which key its launcher carries (an optimised program need not
# hold the key text in one piece).
launcher_checks_signatures() {
  local key
  key=$(sed -n 2p "$demo_public_key")
  grep -qxF "QM_UPDATE_PUBLIC_KEY:STRING=$key" "$bin/../CMakeCache.txt" 2>/dev/null || grep -qF "$key" "$bin/QMLauncher.exe"
}

# Every area the journey fetches from was accepted as signed by the demo key.
signed_areas_accepted() {
  local area
  for area in LauncherVersion InstallVersion AutoPatch; do
    grep -qs "signed release accepted: $area " "$launcher_dir"/Launch.log* ||
      { say "      no accepted signed manifest of $area in the launcher's log"; return 1; }
  done
}

verify_journey() {
  local newest=${game_versions[-1]}
  say "checking the result"
  find_journey_device || true
  check "the installed client equals the published release $newest byte for byte" \
    installed_client_equals_release "$server_root/GameVersion/Game_$newest"
  check "the launcher patched itself to release $published_launcher_version and restarted" \
    self_patch_restarted
  check "the launcher folder equals the published launcher release" launcher_equals_release
  [[ -s "$game_report" ]] && check "the game $newest ran in its client folder with the launcher's arguments (none)" \
    game_report_is "$newest"
  # The installer's and the launcher's events, in the order the journey makes them. Events sent
  # from threads of their own (the launcher's start report, asynchronous reports) are only
  # required to be there.
  check "the installer's events" events_in_order QM_DOWNLOAD_INSTALL_START QM_DOWNLOAD_INSTALL_SUCCESS
  check "the launcher's events in order" events_in_order \
    LE_UpdateSelfStart LE_UpdateSelfSuccess LE_UpdateSelfStart LE_UpdateSelfNoNeed LE_InstallWithMode \
    LE_StartCPInstall LE_InstallSuccess LE_GameCheckUpdate LE_StartGamePatch LE_GamePatchNoNeed LE_GameStartSuccess
  check "two launcher starts reported (before and after the self-patch)" launcher_started_twice
  check "the events carry the campaign tag $campaign_tag" attributed_to_campaign
  if launcher_checks_signatures; then
    check "the launcher accepted only releases signed with the demo key" signed_areas_accepted
  else
    say "this build's launcher checks no signatures (QM_UPDATE_PUBLIC_KEY is not set)"
  fi

  # What follows only reports: the checks above alone decide the run.
  "$bin/qmeventlog" list --db "$event_db" --device "$journey_device" >"$scratch/events.txt" ||
    say "the event listing could not be read (see $scratch/events.txt)"
  local others
  others=$("$bin/qmeventlog" list --db "$event_db" --tsv | awk -F'\t' -v d="$journey_device" '$5 != d' | wc -l) ||
    others=0
  ((others == 0)) || say "the service also received $others events of other devices (other programs on this machine)"
  echo
  echo "Event listing ($scratch/events.txt):"
  cat "$scratch/events.txt"
  echo
  show_dashboard
  convert_shots
  say "screenshots:     $scratch/screenshots ($(find "$scratch/screenshots" -name '*.png' | wc -l) pictures)"
  say "launcher log:    $launcher_dir/Launch.log (and Launch.log.bak)"
  say "run log:         $scratch/journey.log (service logs in $scratch/logs)"
  say "event listing:   $scratch/events.txt ($bin/qmeventlog list --db $event_db [--device ...])"
  ((check_failed == 0)) || fail "some checks failed"
  say "the journey completed: installed, self-patched, installed from packages, patched to $newest, started"
}
