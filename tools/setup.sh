#!/usr/bin/env bash
# Installs every Debian package Swapnest needs to build and play, and with --tests
# also what the test suite needs (the .NET peer for save files, the X server, fuzzing).
# Safe to run again: it installs only what is missing.
set -euo pipefail

PLAY_PACKAGES=(
  build-essential cmake ninja-build pkg-config make git ca-certificates
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libfontconfig-dev libcurl4-openssl-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmimalloc-dev
  fonts-dejavu-core fonts-wqy-microhei
)
TEST_PACKAGES=(
  xvfb xauth xfonts-base xdotool
  mono-mcs mono-runtime libmono-corlib4.5-cil libmono-system-runtime-serialization4.0-cil
  clang libclang-rt-14-dev
)

want=("${PLAY_PACKAGES[@]}")
if [[ "${1:-}" == "--tests" ]]; then want+=("${TEST_PACKAGES[@]}"); fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}" >&2
SUDO=()
if [[ "$(id -u)" -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
