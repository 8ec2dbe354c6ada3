#!/usr/bin/env bash
# Whole-process CPU and wall time of varnel-cli play and record against aplay and arecord with the same
# buffering (1024-frame periods, 4096-frame buffer), in turn, through a private PipeWire, and the
# median of each. Build first (scripts/test.sh), then:
#   bash scripts/bench-sound-server.sh [SECONDS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
export BENCH_SECONDS=${1:-5} BENCH_RUNS=${2:-5}
exec bash scripts/private-pipewire.sh bash -c '
  set -euo pipefail
  cli=build/tools/varnel-cli
  work=$(mktemp -d)
  trap "rm -rf $work" EXIT
  $cli generate "$work/tone.wav" --seconds "$BENCH_SECONDS" --tone 1000:sine:-6:both >/dev/null
  buffering=(--period-size=1024 --buffer-size=4096)
  TIMEFORMAT="%U %S %R"
  measure() {  # measure NAME COMMAND...: the name, CPU seconds (user + system) and wall seconds
    local name=$1
    shift
    { time "$@" >/dev/null 2>&1; } 2>&1 | awk -v n="$name" "{ print n, \$1 + \$2, \$3 }"
  }
  for ((r = 0; r < BENCH_RUNS; r++)); do
    measure play $cli play "$work/tone.wav" --device "System default output"
    measure aplay aplay -q -D default "${buffering[@]}" "$work/tone.wav"
    measure record $cli record "$work/rec.wav" --device "Default capture device" --seconds "$BENCH_SECONDS"
    measure arecord arecord -q -D default -f S16_LE -c 2 -r 48000 -d "$BENCH_SECONDS" "${buffering[@]}" "$work/arec.wav"
  done | sort -k1,1 -k2,2n | awk -v runs="$BENCH_RUNS" "
    { cpu[\$1, ++n[\$1]] = \$2; wall[\$1, n[\$1]] = \$3 }
    END { for (k in n) printf \"%-8s %d runs: median cpu %.3f s (wall %.3f s)\\n\", k, n[k], cpu[k, int((n[k] + 1) / 2)], wall[k, int((n[k] + 1) / 2)] }"
'
