#!/usr/bin/env bash
# Whole-program cost of the spectrum display: varnel runs on a private X server for SECONDS (20),
# playing a generated WAV file through the virtual output with the spectrum running, and reports the
# paints it drew and the process's processor time per drawn spectrum and as a share of one core.
# Two settings: the defaults (48 kHz, linear, N = 8192, 4 labels) and the heaviest (192 kHz, log
# layout, N = 16384, 16 labels). Run from the repository after a build: bash bench/window_cpu.sh
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SECONDS_TO_RUN:-20}
build=${BUILD:-build}
work=$(mktemp -d)
trap 'varnel_cleanup; rm -rf "$work"' EXIT
# shellcheck source=../scripts/lib/xvfb_varnel.sh
source scripts/lib/xvfb_varnel.sh
varnel_need_x_tools

run_case() {
  local name=$1 rate=$2
  shift 2
  local wav="$work/$name.wav" config="$work/$name"
  "$build/tools/varnel-cli" generate "$wav" --rate "$rate" --bits 16 --seconds 10 \
    --tone 997:sine:-6:both --tone 3001:sine:-30:both --noise pink:-80:both >/dev/null
  mkdir -p "$config"
  VARNEL_PAINT_STATS="$config/stats" varnel_start "$build" "$config" "$@"
  varnel_open_file "$wav"
  sleep "$seconds"
  varnel_quit
  if [ ! -s "$config/stats" ]; then
    echo "$name: no figures (did the file open?)" >&2
    cat "$config/varnel.log" >&2
    return 1
  fi
  awk -v name="$name" '
    { v[$1] = $2 }
    END {
      printf "%-8s %5d spectra in %.1f s (%.1f/s): %.3f ms of CPU per spectrum, %.2f %% of one core\n",
        name, v["paints"], v["seconds"], v["paints"] / v["seconds"],
        1000 * v["cpu_seconds"] / v["paints"], 100 * v["cpu_seconds"] / v["seconds"]
    }' "$config/stats"
}

run_case default 48000
run_case heaviest 192000 FFT_LENGTH=4 LogFreqScale=1 m_nbPeakLabels=16
