#!/usr/bin/env bash
# Screenshots of the program scaled for HiDPI screens (QT_SCALE_FACTOR 2 and 1.5) on a private X
# server, through the same windows as the Wayland screenshots. Run after the test command's build (or
# with BUILD set); installs the X server and tools it needs (apt-get, as root).
#   bash scripts/hidpi-screenshots.sh [OUT_DIR]     (default: BUILD/screenshots; one folder per scale)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build}
out=${1:-$build/screenshots}
# shellcheck source=lib/xvfb_varnel.sh
source scripts/lib/xvfb_varnel.sh
varnel_need_x_tools
export QT_QPA_PLATFORM=xcb
for scale in 2 1.5; do
  # A screen large enough for the window and a panel at twice the size; xvfb-run passes no shell
  # functions on, so the tour is sourced inside.
  QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 2800x1920x24 -nolisten tcp" bash -c '
    source scripts/lib/ui_tour.sh
    shoot() { import -window root "$1"; }
    ui_tour "$0" "$1" shoot' "$build" "$out/x11-x$scale"
done
