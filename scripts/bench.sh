#!/usr/bin/env bash
# Builds every bench (Release) and runs them one after another, then prints one table: bench,
# ours, peer, ratio, goal, and the machine they ran on. Every bench program prints lines
#   bench NAME: ours S s, PEER S s, ratio R
# (ratio = ours / peer, lower is faster); any other line goes to the log only, "peak MiB" lines
# are listed under the table.
#
#   scripts/bench.sh [bench_NAME ...]       (default: every bench_* program that was built)
#
# QM_BENCH_BUILD_DIR (default build-bench) is configured as a Release build when it does not
# exist; QM_BENCH_TIMEOUT (seconds, default 3600) bounds each program; the whole output goes to
# $QM_BENCH_BUILD_DIR/bench.log. The benches time ours and the peer in the same run, side by side,
# so a machine shared with other work moves both.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${QM_BENCH_BUILD_DIR:-build-bench}
timeout_s=${QM_BENCH_TIMEOUT:-3600}

# Goals by bench name, first match wins: "NAME PEER" is matched against each pattern (shell
# globbing); the goal is the highest ratio that counts as met.
goals=(
  "MakeFileHex MD5*|1.02"
  "MakeFileHex CRC-32*|0.50"
  "repair_verify_*|0.45"
  "download_throttled* aria2c*|1.00"
  "download_*|1.05"
  "patch_apply_*|0.80"
  "publish_*|0.50"
  "eventlog_*|2.00"
)

goal_for() {
  local key=$1 entry pattern
  for entry in "${goals[@]}"; do
    pattern=${entry%%|*}
    # shellcheck disable=SC2053
    if [[ $key == $pattern ]]; then
      echo "${entry##*|}"
      return
    fi
  done
  echo "-"
}

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null || exit 1
fi
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
[[ $type == Release ]] || echo "warning: $build is a $type build; figures are meant for Release" >&2
cmake --build "$build" -j "$(nproc)" --target bench >/dev/null || {
  echo "bench: the build failed" >&2
  exit 1
}

if [[ $# -gt 0 ]]; then
  programs=("$@")
else
  programs=()
  for p in "$build"/bin/bench_*; do [[ -x $p ]] && programs+=("$(basename "$p")"); done
fi

log=$build/bench.log
: >"$log"
lines=()
peaks=()
failed=()
for program in "${programs[@]}"; do
  echo "== $program" | tee -a "$log" >&2
  output=$(timeout "$timeout_s" "$build/bin/$program" 2>>"$log")
  status=$?
  echo "$output" >>"$log"
  [[ $status -eq 0 ]] || failed+=("$program (exit $status)")
  while IFS= read -r line; do
    if [[ $line =~ ^bench\ (.+):\ ours\ ([0-9.]+)\ s,\ (.+)\ ([0-9.]+)\ s,\ ratio\ ([0-9.]+)$ ]]; then
      lines+=("${BASH_REMATCH[1]}|${BASH_REMATCH[2]}|${BASH_REMATCH[3]}|${BASH_REMATCH[4]}|${BASH_REMATCH[5]}")
    elif [[ $line =~ ^bench\ (.+):\ peak\ MiB\ ([0-9.]+)$ ]]; then
      peaks+=("${BASH_REMATCH[1]}: ${BASH_REMATCH[2]} MiB")
    fi
  done <<<"$output"
done

cores=$(nproc)
model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo
echo "Machine: $cores cores, $model; $(date -u '+%Y-%m-%d %H:%M UTC'); load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| bench | ours | peer | ratio | goal |"
echo "|---|---|---|---|---|"
met=0
missed=0
for entry in "${lines[@]}"; do
  IFS='|' read -r name ours peer theirs ratio <<<"$entry"
  goal=$(goal_for "$name $peer")
  mark=""
  if [[ $goal != - ]]; then
    if awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }'; then
      mark=" (met)"
      met=$((met + 1))
    else
      mark=" (missed)"
      missed=$((missed + 1))
    fi
  fi
  [[ $goal == - ]] && shown="-" || shown="≤ $goal$mark"
  echo "| $name | $ours s | $peer $theirs s | $ratio | $shown |"
done
if [[ ${#peaks[@]} -gt 0 ]]; then
  echo
  echo "Peak memory: $(IFS=';'; echo "${peaks[*]}" | sed 's/;/; /g')"
fi
echo
echo "$met goals met, $missed missed; log: $log"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
