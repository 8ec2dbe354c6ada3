#!/usr/bin/env bash
# Whole-program cost of the spectrum display: varnel runs on a private X server for SECONDS (20),
# playing a generated WAV file through the virtual output with the spectrum running, and reports the
# paints it drew and the process's processor time per drawn spectrum and as a share of one core, with
# its user part and the process's context switches per spectrum (its threads' sleeps and preemptions).
# On a shared machine the kernel's part drifts with the other guests; the count of switches does not,
# and the user part less (the kernel splits the time between the two by sampling at its ticks, so a
# single run's split is coarse: compare medians).
# Settings: the defaults (48 kHz, linear, N = 8192, 4 labels), the heaviest (192 kHz, log layout,
# N = 16384, 16 labels), and the heaviest with the scope panel open (opened before the file, so it is
# open for the whole measurement), the defaults with the readings panel open, and the defaults with the
# sheet averaging 16 spectra and holding their peaks. The cases run RUNS (3) times, in turn, and their
# medians are printed side by side, with each case's lowest run: the machine's other load only adds
# to a run (on a guest whose host takes the processor away, that time is charged to the process as
# its system time), so the lowest run comes nearest the program's own cost. A run whose file did not
# open in time (a loaded machine's file dialog) is tried once more.
# Run from the repository after a build: bash bench/window_cpu.sh
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SECONDS_TO_RUN:-20}
runs=${RUNS:-3}
build=${BUILD:-build}
work=$(mktemp -d)
trap 'varnel_cleanup; rm -rf "$work"' EXIT
# shellcheck source=../scripts/lib/xvfb_varnel.sh
source scripts/lib/xvfb_varnel.sh
varnel_need_x_tools

# run_case NAME RATE PANEL(0, scope or readings) [NAME=VALUE ...]: one run; prints its line and appends the share of
# one core to $work/NAME.shares.
run_case() {
  local name=$1 rate=$2 panel=$3
  shift 3
  local wav="$work/$rate.wav" config="$work/$name.$RANDOM"
  [ -s "$wav" ] || "$build/tools/varnel-cli" generate "$wav" --rate "$rate" --bits 16 --seconds 10 \
    --tone 997:sine:-6:both --tone 3001:sine:-30:both --noise pink:-80:both >/dev/null
  mkdir -p "$config"
  VARNEL_PAINT_STATS="$config/stats" varnel_start "$build" "$config" "$@"
  [ "$panel" = scope ] && varnel_open_scope
  [ "$panel" = readings ] && varnel_open_readings
  varnel_open_file "$wav"
  sleep "$seconds"
  varnel_quit
  if [ ! -s "$config/stats" ]; then
    echo "$name: no figures (did the file open?)" >&2
    cat "$config/varnel.log" >&2
    return 1
  fi
  awk -v name="$name" -v shares="$work/$name.shares" -v users="$work/$name.users" -v switches="$work/$name.switches" '
    { v[$1] = $2 }
    END {
      share = 100 * v["cpu_seconds"] / v["seconds"]
      user = 1000 * v["user_seconds"] / v["paints"]
      woken = (v["voluntary_switches"] + v["involuntary_switches"]) / v["paints"]
      printf "%-14s %5d spectra in %.1f s (%.1f/s): %.3f ms of CPU per spectrum (%.3f user), %.2f %% of one core;" \
        " %.2f sleeps and %.2f preemptions per spectrum\n",
        name, v["paints"], v["seconds"], v["paints"] / v["seconds"],
        1000 * v["cpu_seconds"] / v["paints"], user, share,
        v["voluntary_switches"] / v["paints"], v["involuntary_switches"] / v["paints"]
      printf "%.2f\n", share >> shares
      printf "%.3f\n", user >> users
      printf "%.2f\n", woken >> switches
    }' "$config/stats"
}

median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

lowest() { sort -n "$1" | head -1; }

# case_twice ARGS...: run_case, and once more when the first gave no figures.
case_twice() { run_case "$@" || run_case "$@"; }

heaviest=(FFT_LENGTH=4 LogFreqScale=1 m_nbPeakLabels=16)
for _ in $(seq "$runs"); do
  case_twice default 48000 0
  case_twice default+readings 48000 readings
  case_twice default+avg16+hold 48000 0 SpectrumAveraging=2 PeakHold=1
  case_twice heaviest 192000 0 "${heaviest[@]}"
  case_twice heaviest+scope 192000 scope "${heaviest[@]}"
done
for name in default default+readings default+avg16+hold heaviest heaviest+scope; do
  echo "median of $runs runs, $name: $(median "$work/$name.shares") % of one core," \
    "$(median "$work/$name.users") ms of user time and $(median "$work/$name.switches") context switches per spectrum;" \
    "lowest run $(lowest "$work/$name.shares") %"
done
echo "median of $runs runs, % of one core: default $(median "$work/default.shares"),"\
  "default with the readings open $(median "$work/default+readings.shares")," \
  "default averaging 16 with peak hold $(median "$work/default+avg16+hold.shares")," \
  "heaviest $(median "$work/heaviest.shares"), heaviest with the scope open $(median "$work/heaviest+scope.shares")"
