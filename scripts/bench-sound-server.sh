#!/usr/bin/env bash
# varnel-cli play and record against aplay and arecord with the same buffering (1024-frame periods,
# 4096-frame buffer), in turn, through a private PipeWire; the median of each figure over the runs:
# - whole-process CPU and wall time of a run of SECONDS (start-up included);
# - the steady state: CPU per second of each thread between 1 s into the run and its last half second
#   (the kernel's own account of each thread's time on a processor), and its wake-ups per second;
# - first audio: from the launch of the player to the tone's first frame at the sink, dated by a
#   capture of the sink's monitor that runs throughout;
# - the breaks another client of the server (pw-record on the sink's monitor) hears in the tone while
#   the player plays it: dropped or repeated stretches, which show as steps in the sine.
# Build first (scripts/test.sh), then:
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
  $cli generate "$work/short.wav" --seconds 1 --tone 1000:sine:-6:both >/dev/null
  buffering=(--period-size=1024 --buffer-size=4096)
  play=($cli play "$work/tone.wav" --device "System default output")
  aplay=(aplay -q -D default "${buffering[@]}" "$work/tone.wav")
  record=($cli record "$work/rec.wav" --device "Default capture device" --seconds "$BENCH_SECONDS")
  arecord=(arecord -q -D default -f S16_LE -c 2 -r 48000 -d "$BENCH_SECONDS" "${buffering[@]}" "$work/arec.wav")

  # threads PID: a line per thread, "name nanoseconds-on-cpu switches"; the main thread is "main", the
  # threads the server client library starts (named after the program) are "client", varnel-cli'"'"'s own
  # keep their names (varnel-out and varnel-in: the device threads; varnel-output: the output thread;
  # varnel-writer: the recording'"'"'s writer).
  threads() {
    local task name
    for task in /proc/$1/task/*; do
      name=$(cat "$task/comm" 2>/dev/null) || continue
      if [ "${task##*/}" = "$1" ]; then name=main; else case $name in varnel-cli) name=client ;; varnel-*) ;; *) name=client ;; esac; fi
      awk -v n="$name" "NR == 1 { ns = \$1 } /^voluntary|^nonvoluntary/ { cs += \$2 } END { print n, ns, cs }" \
        "$task/schedstat" "$task/status" 2>/dev/null || true
    done
  }
  # measure NAME COMMAND...: "NAME/thread ms-per-second wake-ups-per-second" for each kind of thread
  # and for NAME/total, over the steady state.
  measure() {
    local name=$1 pid first last t1 t2
    shift
    "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 1
    first=$(threads $pid)
    t1=$(date +%s.%N)
    sleep "$(awk -v s="$BENCH_SECONDS" "BEGIN { print s - 1.5 }")"
    last=$(threads $pid)
    t2=$(date +%s.%N)
    wait $pid || true
    awk -v n="$name" -v t1="$t1" -v t2="$t2" "
      FNR == 1 { file++ }
      file == 1 { ns0[\$1] += \$2; cs0[\$1] += \$3 }
      file == 2 { ns1[\$1] += \$2; cs1[\$1] += \$3 }
      END { for (k in ns1) { ms = (ns1[k] - ns0[k]) / (t2 - t1) / 1e6; w = (cs1[k] - cs0[k]) / (t2 - t1)
                             printf \"%s/%s %.2f %.1f\\n\", n, k, ms, w; tms += ms; tw += w }
            printf \"%s/total %.2f %.1f\\n\", n, tms, tw }" <(echo "$first") <(echo "$last")
  }
  # first_audio NAME COMMAND...: "NAME/first-audio seconds" from the launch of COMMAND to the tone at
  # the sink, dated by varnel-cli record on the sink'"'"'s monitor.
  first_audio() {
    local name=$1 launched report frame0 onset
    shift
    $cli record "$work/monitor.wav" --device "Default capture device" --seconds 2.5 >"$work/monitor.txt" 2>&1 &
    local rec=$!
    sleep 0.6
    launched=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    wait $rec || true
    frame0=$(awk "/^frame 0 at:/ { print \$4 }" "$work/monitor.txt")
    # (awk leaves at the first loud frame, and od then ends on a broken pipe)
    onset=$(od -An -v -td2 -w4 -j44 "$work/monitor.wav" | awk "\$1 > 8000 || \$1 < -8000 { print NR - 1; exit }") || true
    [ -z "$onset" ] || awk -v n="$name" -v f="$frame0" -v o="$onset" -v l="$launched" \
      "BEGIN { printf \"%s/first-audio %.3f 0\\n\", n, f + o / 48000 - l }"
  }
  # neighbour NAME COMMAND...: "NAME/neighbour-breaks count" that pw-record, recording the sink'"'"'s
  # monitor meanwhile, hears in the tone COMMAND plays: frames that break the sine'"'"'s recurrence
  # x[n] = 2 cos(w) x[n-1] - x[n-2] by more than rounding does, from 10 ms after the tone starts to 10 ms
  # before it ends; broken frames closer than 10 frames are one break.
  neighbour() {
    local name=$1
    shift
    command -v pw-record >/dev/null || return 0
    pw-record --rate 48000 --channels 2 --format s16 "$work/other.wav" >/dev/null 2>&1 &
    local other=$!
    sleep 0.5
    "$@" >/dev/null 2>&1 || true
    sleep 0.3
    kill -INT $other
    wait $other || true
    od -An -v -td2 -w4 -j44 "$work/other.wav" >"$work/other.txt"
    awk -v n="$name" -v c="$(awk "BEGIN { print 2 * cos(2 * 3.14159265358979 * 1000 / 48000) }")" "
      NR == FNR { if (\$1 > 8000 || \$1 < -8000) { if (!first) first = FNR; last = FNR } next }
      FNR > first + 480 && FNR < last - 480 {
        broken = 0
        for (ch = 1; ch <= 2; ch++) { e = \$ch - (c * p1[ch] - p2[ch]); if (e > 300 || e < -300) broken = 1 }
        if (broken && (breaks == 0 || FNR - lastBroken > 10)) breaks++
        if (broken) lastBroken = FNR
      }
      { for (ch = 1; ch <= 2; ch++) { p2[ch] = p1[ch]; p1[ch] = \$ch } }
      END { printf \"%s/neighbour-breaks %d 0\\n\", n, breaks }" "$work/other.txt" "$work/other.txt"
  }
  cpu() {  # cpu NAME COMMAND...: "NAME cpu-seconds wall-seconds" of the whole run
    local name=$1
    shift
    TIMEFORMAT="%U %S %R"
    { time "$@" >/dev/null 2>&1; } 2>&1 | awk -v n="$name" "{ print n, \$1 + \$2, \$3 }"
  }
  for ((r = 0; r < BENCH_RUNS; r++)); do
    cpu play "${play[@]}"
    cpu aplay "${aplay[@]}"
    cpu record "${record[@]}"
    cpu arecord "${arecord[@]}"
    measure play "${play[@]}"
    measure aplay "${aplay[@]}"
    measure record "${record[@]}"
    measure arecord "${arecord[@]}"
    first_audio play $cli play "$work/short.wav" --device "System default output"
    first_audio aplay aplay -q -D default "${buffering[@]}" "$work/short.wav"
    neighbour play "${play[@]}"
    neighbour aplay "${aplay[@]}"
  done >"$work/figures"
  echo "medians of $BENCH_RUNS runs of $BENCH_SECONDS s"
  sort -k1,1 -k2,2n "$work/figures" | awk "
    { v[\$1, ++n[\$1]] = \$2; w[\$1, n[\$1]] = \$3; sum[\$1] += \$2 }
    END {
      for (k in n) {
        m = int((n[k] + 1) / 2)
        if (k ~ /\\/neighbour-breaks/) printf \"%-22s %d breaks heard by another client of the server (%d in all runs)\\n\", k, v[k, m], sum[k]
        else if (k ~ /\\/first-audio/) printf \"%-22s %.3f s from launch to the tone at the sink\\n\", k, v[k, m]
        else if (k ~ /\\//) printf \"%-22s %6.2f ms of CPU per second, %5.1f wake-ups per second\\n\", k, v[k, m], w[k, m]
        else printf \"%-22s whole run: %.3f s of CPU (wall %.3f s)\\n\", k, v[k, m], w[k, m]
      }
    }" | sort
'
