#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run the demo.
# Idempotent: packages already present are left alone; apt-get runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev
  libcurl4-openssl-dev zlib1g-dev libzzip-dev liblzma-dev libcrypto++-dev uuid-dev libzip-dev
  xdelta3 xz-utils rhash libarchive-tools curl
  qt6-base-dev libgl-dev libqt6svg6 fonts-wqy-microhei
  libcpp-httplib-dev libsqlite3-dev sqlite3
  nginx-light xvfb xdotool x11-apps imagemagick
  clang libclang-rt-14-dev
  tmux
  postgresql libpq-dev chromium
  libsodium-dev minisign
  zip 7zip locales
  linux-perf aria2
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "setup: all packages present"
