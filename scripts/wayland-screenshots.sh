#!/usr/bin/env bash
# Screenshots of the program under Wayland: a headless weston (pixman renderer, its own runtime
# folder) and Qt's Wayland platform, through the analyser window, the generator and scope panels, a
# help tip, the About box and the file dialog. Run after the test command's build (or with BUILD set).
#   bash scripts/wayland-screenshots.sh [OUT_DIR]       (default: BUILD/screenshots/wayland)
#   SCALE=2 bash scripts/wayland-screenshots.sh ...     an output of scale 2, as a HiDPI screen is
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build}
scale=${SCALE:-1}
out=${1:-$build/screenshots/wayland$([ "$scale" = 1 ] || echo "-x$scale")}
command -v weston >/dev/null && command -v weston-screenshooter >/dev/null ||
  { echo "weston is missing (bash scripts/install-deps.sh installs it)" >&2; exit 77; }
# shellcheck source=lib/ui_tour.sh
source scripts/lib/ui_tour.sh

runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=varnel-wayland
unset DISPLAY
# --debug lets any client take screenshots; without input devices weston would otherwise blank the
# screen after its idle time.
weston --backend=headless-backend.so --use-pixman --width=1400 --height=960 --scale="$scale" \
       --socket="$WAYLAND_DISPLAY" --idle-time=0 --debug --log="$runtime/weston.log" 2>/dev/null &
weston_pid=$!
for _ in $(seq 100); do [ -S "$runtime/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
[ -S "$runtime/$WAYLAND_DISPLAY" ] || { echo "weston did not start:" >&2; cat "$runtime/weston.log" >&2; exit 1; }
sleep 1  # the desktop shell draws its panel and background

# weston-screenshooter names its file by the time, in the current folder.
shoot() {
  local scratch
  scratch=$(mktemp -d -p "$runtime")
  (cd "$scratch" && weston-screenshooter) && mv "$scratch"/*.png "$1"
  rm -rf "$scratch"
}
export QT_QPA_PLATFORM=wayland
# Qt 6.4's Wayland text input crashes a line edit's paint when the compositor has no seat, as a headless
# one has none; a desktop always has one.
export QT_IM_MODULE=none
ui_tour "$build" "$out" shoot
