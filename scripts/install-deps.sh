#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need; does nothing when they
# are all present. Run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libbenchmark-dev
  libasound2-dev
  qt6-base-dev
  libxcb-shm0-dev             # the sheet's and the scope's pixels put straight into their X windows
  nlohmann-json3-dev          # the command-line tool's JSON output
  fonts-liberation            # "Courier New" resolves to Liberation Mono
  libfftw3-dev                # the comparison benchmark only
  clang libclang-rt-14-dev     # the fuzzing run (libFuzzer)
  # The Debian package (scripts/package.sh) and its test: dpkg-shlibdeps computes the dependencies
  # (CPack finds the programs with file), the validators check the menu and software-centre entries,
  # man renders the manual pages.
  dpkg-dev file desktop-file-utils appstream man-db
  # The tests of what only an X display has (tests/x11): a private X server and its probe.
  xvfb x11-utils
  # Screenshots under Wayland (scripts/wayland-screenshots.sh): a headless compositor with a screenshot
  # client, and Qt's Wayland platform.
  weston qt6-wayland
  # The sound-server test: a private headless PipeWire with its ALSA plugin, the pulse and jack PCMs,
  # and the reference players the measurements compare against.
  pipewire pipewire-bin pipewire-alsa wireplumber dbus libasound2-plugins alsa-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
