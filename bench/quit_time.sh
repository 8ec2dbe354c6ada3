#!/usr/bin/env bash
# Whole-program time to quit: varnel runs on a private X server in one of four states (idle, playing a
# WAV file, recording while the file plays, the generator running), Escape ends its run, and the wall
# time from the key to the process's end is taken. Each state runs RUNS (5) times, in turn, and the
# medians are printed side by side. Run from the repository after a build: bash bench/quit_time.sh
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
build=${BUILD:-build}
work=$(mktemp -d)
trap 'varnel_cleanup; sleep 0.2; rm -rf "$work" || true' EXIT  # a killed program may still be leaving its files
# shellcheck source=../scripts/lib/xvfb_varnel.sh
source scripts/lib/xvfb_varnel.sh
varnel_need_x_tools

wav="$work/tones.wav"
"$build/tools/varnel-cli" generate "$wav" --rate 48000 --bits 16 --seconds 60 \
  --tone 997:sine:-6:both --noise pink:-80:both >/dev/null

# Clicks a point of the named window's client area.
click() {
  local window
  window=$(xdotool search --name "$1" | head -1)
  xdotool mousemove --window "$window" "$2" "$3" click 1
}

# The Record button starts a recording through the save dialog, focused on its name field.
start_recording() {
  click '^Varnel$' 78 493
  varnel_fill_file_dialog '^Record to WAV File$' "$1"
}

# The Generator button opens the panel; its Start button starts the generator.
start_generator() {
  click '^Varnel$' 78 535
  for _ in $(seq 50); do xdotool search --name '^Generator$' >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 0.5
  click '^Generator$' "${GEN_START_X:-120}" "${GEN_START_Y:-300}"
}

# run_case NAME: one run in state NAME; appends the milliseconds from Escape to the end to NAME.ms.
run_case() {
  local name=$1 config="$work/$1.$RANDOM"
  mkdir -p "$config"
  varnel_start "$build" "$config"
  case $name in
    idle) ;;
    playing) varnel_open_file "$wav" ;;
    recording) varnel_open_file "$wav"; start_recording "$config/take.wav" ;;
    generator) start_generator ;;
  esac
  sleep 2
  [ -n "${SHOT:-}" ] && import -window root "$SHOT/quit-$name.png"
  local window start end
  window=$(xdotool search --name '^Varnel$' | head -1)
  # Escape must reach the window itself: a dialog still open would take it.
  if xdotool search --name 'WAV File' >/dev/null 2>&1; then
    echo "$name: a file dialog is still open; run not counted" >&2
    varnel_cleanup
    wait "$VARNEL_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    return 0
  fi
  xdotool windowfocus --sync "$window"
  start=$(date +%s%N)
  # The window may be gone before the key is released: a quick end is no error.
  xdotool key --window "$window" Escape 2>/dev/null || true
  # A window that has not ended after 10 s is stopped and its run not counted.
  (sleep 10; kill "$VARNEL_PID" 2>/dev/null) &
  local watchdog=$!
  wait "$VARNEL_PID" || true
  end=$(date +%s%N)
  kill "$watchdog" 2>/dev/null || true
  if [ $(((end - start) / 1000000)) -lt 9900 ]; then
    echo $(((end - start) / 1000000)) >>"$work/$name.ms"
    echo "$name: $(((end - start) / 1000000)) ms" >&2
  else
    echo "$name: the window did not end; run not counted" >&2
  fi
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  for _ in $(seq 50); do [ -e "/tmp/.X${DISPLAY#:}-lock" ] || break; sleep 0.1; done
}

median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

cases=(${CASES:-idle playing recording generator})
for _ in $(seq "$runs"); do
  for c in "${cases[@]}"; do run_case "$c"; done
done
line="median of $runs runs, ms from Escape to the end:"
for c in "${cases[@]}"; do line+=" $c $(median "$work/$c.ms")"; done
echo "$line"
