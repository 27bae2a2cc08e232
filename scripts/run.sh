#!/usr/bin/env bash
# The run command: installs what is missing, builds in release mode, publishes a sample game to a
# local update server (nginx) with a local event log service, and runs the player's journey from
# the installer to the running game. Everything it writes lies below one scratch folder.
#
#   bash scripts/run.sh [--small] [--headless] [--bin DIR] [--scratch DIR]
#
#   --small     a sample of a few MB instead of about 200 MB (the test suite's variant)
#   --headless  drive the windows on a virtual display even when DISPLAY is set
#   --bin DIR   use the programs already built in DIR (no setup, no build)
#   --scratch DIR  the scratch folder (default scratch/run in the repository; emptied first)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

small=0
headless=0
bin=""
scratch="$repo/scratch/run"
while (($#)); do
  case "$1" in
    --small) small=1 ;;
    --headless) headless=1 ;;
    --bin) bin=$(cd "$2" && pwd); shift ;;
    --scratch) scratch=$2; shift ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

if [[ -z "$bin" ]]; then
  bash scripts/setup.sh
  build=${QM_BUILD_DIR:-build-release}
  # The launcher accepts only releases signed with the demo key (scripts/demo); a real
  # deployment builds with its own key (README, "Signed releases").
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF \
    -DQM_UPDATE_PUBLIC_KEY="$(sed -n 2p scripts/demo/demo-signing-key.pub)" >/dev/null
  cmake --build "$build" -j "$(nproc)"
  bin="$repo/$build/bin"
fi

source scripts/journey/common.sh
source scripts/journey/publish.sh
source scripts/journey/services.sh
source scripts/journey/dashboard.sh
source scripts/journey/drive.sh
source scripts/journey/verify.sh

journey_main
