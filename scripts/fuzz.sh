#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for SECONDS (default 60) on its seed corpus.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (all targets when none is named)
# New inputs found go to $build/corpus/<target>, crashing ones to $build/artifacts/; the seed
# corpora in tests/fuzz/corpus are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bash scripts/setup.sh
build=$(realpath -m "${QM_FUZZ_BUILD_DIR:-build-fuzz}")  # absolute: the targets change directory
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_FUZZ=ON \
  -DQM_BUILD_UI=OFF -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target qm_fuzzers

targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
# The targets make their sandboxes below TMPDIR (in memory where possible: every input writes
# files); whatever a crash leaves there goes with it.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=$(mktemp -d -p /dev/shm); else scratch=$(mktemp -d); fi
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/artifacts"
passed=0
failed=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/artifacts/$target.log"
  # Standard output is closed: the run log echo of the parsers would flood it. Resident memory
  # is limited to 2 GiB; single allocations up to 4 GiB pass, because liblzma reserves the
  # dictionary a block header names (at most its claimed size) but touches only what it decodes.
  if TMPDIR="$scratch" "$build/fuzz/$target" "$corpus" "$PWD/tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=4096 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $target passed, ${runs:-?} runs in $seconds s"
    passed=$((passed + 1))
  else
    echo "fuzz: $target FAILED, see $log"
    grep -E '^(==[0-9]+==ERROR|qmfuzz:|SUMMARY)|runtime error' "$log" | head -5 || true
    failed=$((failed + 1))
  fi
done
if ((failed == 0)); then echo "fuzz: all $passed targets passed"; else echo "fuzz: $failed of $((passed + failed)) targets failed"; fi
((failed == 0))
