#!/usr/bin/env bash
# The run command's screenshots and exit trap (scripts/journey/common.sh, drive.sh) with stand-ins
# for xwd and convert: a picture that cannot be taken or converted is retried, reported and
# skipped, and the run's status stays the one its checks gave.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-ins. xwd: $XWD_MODE "ok" writes a picture, "fail" fails like a BadMatch (nothing
# written), "empty" succeeds without writing, "once" fails the first time and then works.
# convert: fails on anything but a picture; the one in bin-noconvert fails on everything.
mkdir -p "$work/bin" "$work/bin-noconvert"
cat >"$work/bin/xwd" <<'XWD'
#!/usr/bin/env bash
calls=$(($(cat "$XWD_CALLS" 2>/dev/null || echo 0) + 1))
echo "$calls" >"$XWD_CALLS"
case "$XWD_MODE" in
  ok) echo picture ;;
  fail) echo 'X Error of failed request:  BadMatch (invalid parameter attributes)' >&2; exit 1 ;;
  empty) ;;
  once) ((calls > 1)) || exit 1; echo picture ;;
esac
XWD
cat >"$work/bin/convert" <<'CONVERT'
#!/usr/bin/env bash
[[ "$(cat "${1#xwd:}")" == picture ]] || { echo "convert: improper image header: $1" >&2; exit 1; }
cp "${1#xwd:}" "$2"
CONVERT
printf '#!/bin/sh\necho "convert: improper image header" >&2\nexit 1\n' >"$work/bin-noconvert/convert"
chmod +x "$work/bin/xwd" "$work/bin/convert" "$work/bin-noconvert/convert"

# A journey in miniature: the real scratch set-up, two screenshots and the real exit trap.
cat >"$work/journey.sh" <<'JOURNEY'
set -euo pipefail
repo=$1 scratch=$2 ending=$3
source "$repo/scripts/journey/common.sh"
source "$repo/scripts/journey/drive.sh"
shot_attempts=3
trap cleanup EXIT
prepare_scratch
log_reader=$!  # prepare_scratch's tee
shot installer
shot launcher-ready
case "$ending" in
  fail) fail "a check failed" ;;
  log-closed)
    # The log's reader ends (as on an interrupt): what the trap writes then goes nowhere.
    kill "$log_reader"
    while [[ -e /proc/$log_reader && "$(awk '{print $3}' "/proc/$log_reader/stat" 2>/dev/null)" != Z ]]; do
      sleep 0.05
    done
    ;;
esac
exit 0
JOURNEY

cases=0
failures=0

# run_case NAME XWD_MODE CONVERT_WORKS ENDING EXPECTED_STATUS EXPECTED_PNGS [LOG_TEXT]
# ENDING: "pass" (the checks passed), "fail" (a check failed), "log-closed".
run_case() {
  local name=$1 mode=$2 convert_works=$3 ending=$4 expected_status=$5 expected_pngs=$6 log_text=${7:-}
  local scratch="$work/$name" status path="$work/bin:$PATH"
  ((convert_works)) || path="$work/bin-noconvert:$path"
  cases=$((cases + 1))
  mkdir -p "$scratch"
  rm -f "$work/calls"
  # Through a pipe, so that the output is complete (journey.log too) once its last writer, the
  # journey's tee, has ended.
  set +e
  PATH=$path XWD_MODE=$mode XWD_CALLS="$work/calls" DISPLAY=:0 \
    bash "$work/journey.sh" "$repo" "$scratch" "$ending" 2>&1 | cat >"$scratch.out"
  status=${PIPESTATUS[0]}
  set -e
  local pngs problems=()
  pngs=$(find "$scratch/screenshots" -name '*.png' 2>/dev/null | wc -l)
  ((status == expected_status)) || problems+=("exit status $status, expected $expected_status")
  ((pngs == expected_pngs)) || problems+=("$pngs pictures, expected $expected_pngs")
  [[ -z "$(find "$scratch/screenshots" -name '*.xwd' 2>/dev/null)" ]] || problems+=("raw screenshots left")
  if [[ -n "$log_text" ]] && ! grep -qF "$log_text" "$scratch/journey.log"; then
    problems+=("journey.log lacks \"$log_text\"")
  fi
  if ((${#problems[@]})); then
    echo "FAIL: $name: ${problems[*]}"
    sed 's/^/    /' "$scratch.out"
    failures=$((failures + 1))
  else
    echo "ok:   $name"
  fi
}

run_case pictures-taken ok 1 pass 0 2
run_case xwd-fails-every-time fail 1 pass 0 0 "screenshot installer skipped: xwd failed 3 times"
run_case xwd-writes-nothing empty 1 pass 0 0 "screenshot launcher-ready skipped"
run_case convert-fails ok 0 pass 0 0 "screenshot 01-installer skipped: it cannot be converted"
run_case check-fails ok 1 fail 1 2 "the run did not complete"
run_case check-fails-and-xwd-fails fail 1 fail 1 0
run_case log-closed-and-convert-fails ok 0 log-closed 0 0
# One failed attempt, then the picture: two shots take three xwd runs.
run_case xwd-fails-once once 1 pass 0 2
cases=$((cases + 1))
calls=$(cat "$work/calls")
if [[ "$calls" == 3 ]]; then
  echo "ok:   a failed shot is taken again"
else
  echo "FAIL: $calls xwd runs, expected 3"
  failures=$((failures + 1))
fi

echo "$((cases - failures)) passed, $failures failed"
((failures == 0))
