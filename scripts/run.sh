#!/usr/bin/env bash
# Installs what is missing, builds in release mode and starts the launcher in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${QM_BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
scratch=$(pwd)/scratch/run
mkdir -p "$scratch/Launcher"
cp "$build/bin/QMLauncher.exe" "$scratch/Launcher/"
cd "$scratch/Launcher"
./QMLauncher.exe
sleep 1
echo "launcher folder: $scratch/Launcher"
echo "--- Launch.log.bak"; cat Launch.log.bak 2>/dev/null || true
echo "--- Launch.log"; cat Launch.log
