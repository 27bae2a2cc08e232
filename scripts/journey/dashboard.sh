# The event log service's dashboard at the end of the run (sourced by scripts/run.sh): its
# address, and a screenshot taken with headless Chromium. Only reports; the checks decide the run.

show_dashboard() {
  local url="http://127.0.0.1:$eventlog_port/dashboard" shot="$scratch/screenshots/dashboard.png" browser
  say "dashboard:       $url (this machine only)"
  browser=$(command -v chromium || command -v chromium-browser || true)
  if [[ -z "$browser" ]]; then
    say "no screenshot of the dashboard: chromium is not installed (scripts/setup.sh installs it)"
    return 0
  fi
  mkdir -p "$scratch/screenshots"
  # As root Chromium runs only without its sandbox; its profile stays in the scratch folder.
  if timeout 60 "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$scratch/chromium" --window-size=1000,1100 --screenshot="$shot" "$url" \
    >"$scratch/logs/chromium.log" 2>&1 && [[ -s "$shot" ]]; then
    say "dashboard shot:  $shot"
  else
    say "the dashboard screenshot failed (see $scratch/logs/chromium.log)"
  fi
}
