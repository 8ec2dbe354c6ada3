#!/usr/bin/env bash
# varnel-cli analyze at the end of a short and a long file: the wall and the processor time (user +
# system, which a loaded machine inflates less) of each, medians of RUNS (5) runs taken in turn, for the linear and the logarithmic layout (N = 8192, a 100 Hz high-pass on). The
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
        TIMEFORMAT='%R %U %S'
        { time "${builds[$b]}/tools/varnel-cli" analyze "$work/$seconds.wav" --range "$range" --highpass 100 \
          --json >/dev/null; } 2>"$work/time"
        awk '{ print $1 }' "$work/time" >>"$work/$b.$range.$seconds.wall"
        awk '{ print $2 + $3 }' "$work/time" >>"$work/$b.$range.$seconds.cpu"
      done
    done
  done
done
for range in 0 log; do
  for seconds in "${lengths[@]}"; do
    for b in "${!builds[@]}"; do
      printf "%-12s range %-3s %4s s file: wall %.3f s, processor %.3f s (medians of %d)\n" "${builds[$b]}" \
        "$range" "$seconds" "$(median <"$work/$b.$range.$seconds.wall")" "$(median <"$work/$b.$range.$seconds.cpu")" "$runs"
    done
  done
done
