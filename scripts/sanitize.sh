#!/usr/bin/env bash
# Builds the whole project with sanitizers and runs every test under them:
# AddressSanitizer with UndefinedBehaviorSanitizer (and LeakSanitizer) in build-asan/, and
# ThreadSanitizer in build-tsan/.
#
#   bash scripts/sanitize.sh [--asan | --tsan | --both] [-- CTEST_ARGUMENTS...]
#
#   --asan   AddressSanitizer + UndefinedBehaviorSanitizer only
#   --tsan   ThreadSanitizer only
#   --both   both, one after the other (the default)
#   -- ...   passed on to ctest (for example -R procedure_ to run some tests only)
#
# A finding fails the run, also one in a program a test starts whose exit status the test does
# not see: the address, leak and thread sanitizers write every report below
# build-*/sanitizer-reports/, printed at the end. Undefined behaviour stops the program at once
# (exit status 1) with the report on its standard error: GCC's runtime that combines it with the
# address sanitizer writes it nowhere else.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

variants=(asan tsan)
ctest_args=()
while (($#)); do
  case "$1" in
    --asan) variants=(asan) ;;
    --tsan) variants=(tsan) ;;
    --both) variants=(asan tsan) ;;
    --) shift; ctest_args=("$@"); break ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "sanitize.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/setup.sh
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
suppressions="$repo/scripts/sanitize"

# run_variant NAME SANITIZERS: configures, builds and tests one sanitizer build.
run_variant() {
  local name=$1 sanitizers=$2
  local build="$repo/build-$name"
  local reports="$build/sanitizer-reports"
  echo "sanitize: $name ($sanitizers) in $build"
  # The build runs programs of its own (the artwork and the carried-file generators), so the
  # options hold for the build as well as for the tests.
  rm -rf "$reports"
  mkdir -p "$reports"
  export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:log_path=$reports/asan"
  export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp"
  export TSAN_OPTIONS="second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:print_suppressions=0:log_path=$reports/tsan"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE="$sanitizers" \
    -DQM_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build" -j "$jobs"
  local status=0
  (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600 "${ctest_args[@]}") || status=$?
  if compgen -G "$reports/*" >/dev/null; then
    echo "sanitize: $name: sanitizer reports:"
    local report
    for report in "$reports"/*; do
      echo "----- $report"
      cat "$report"
    done
    status=1
  fi
  if ((status)); then
    echo "sanitize: $name FAILED"
  else
    echo "sanitize: $name clean"
  fi
  return "$status"
}

failed=0
for variant in "${variants[@]}"; do
  case "$variant" in
    asan) run_variant asan address,undefined || failed=1 ;;
    tsan) run_variant tsan thread || failed=1 ;;
  esac
done
exit "$failed"
