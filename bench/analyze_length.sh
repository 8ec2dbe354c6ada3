#!/usr/bin/env bash
# varnel-cli analyze at the end of a short and a long file: the wall time of each, median of RUNS (5)
# runs taken in turn, for the linear and the logarithmic layout (N = 8192, a 100 Hz high-pass on). The
# analysis reads only the history its rings keep, so the long file should cost what the short one does.
# Files: 192 kHz, 24 bits, two tones and pink noise, SHORT (10) and LONG (300) seconds. Give two build
# folders to compare two versions side by side (their runs alternate).
# Run from the repository after a build: bash bench/analyze_length.sh [BUILD ...]
set -euo pipefail
cd "$(dirname "$0")/.."
builds=("${@:-build}")
runs=${RUNS:-5}
lengths=("${SHORT:-10}" "${LONG:-300}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for seconds in "${lengths[@]}"; do
  "${builds[0]}/tools/varnel-cli" generate "$work/$seconds.wav" --rate 192000 --bits 24 --seconds "$seconds" \
    --tone 997:sine:-6:both --tone 3001:sine:-30:both --noise pink:-80:both >/dev/null
done

# median of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for ((r = 0; r < runs; r++)); do
  for range in 0 log; do
    for seconds in "${lengths[@]}"; do
      for b in "${!builds[@]}"; do
        start=$(date +%s.%N)
        "${builds[$b]}/tools/varnel-cli" analyze "$work/$seconds.wav" --range "$range" --highpass 100 --json >/dev/null
        awk -v s="$start" -v e="$(date +%s.%N)" "BEGIN { print e - s }" >>"$work/$b.$range.$seconds.times"
      done
    done
  done
done
for range in 0 log; do
  for seconds in "${lengths[@]}"; do
    for b in "${!builds[@]}"; do
      printf "%-12s range %-3s %4s s file: %.3f s (median of %d)\n" "${builds[$b]}" "$range" "$seconds" \
        "$(median <"$work/$b.$range.$seconds.times")" "$runs"
    done
  done
done
