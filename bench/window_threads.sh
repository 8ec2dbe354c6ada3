#!/usr/bin/env bash
# Each thread's share of the window's cost: varnel plays a generated two-tone WAV file through the
# virtual output on a private X server with the spectrum running, and after a settling second the
# threads' counters in /proc are read twice, SECONDS (10) apart. Prints, per thread and per second,
# its sleeps (voluntary switches: each one a wake-up later), its preemptions, its page faults and its
# processor time, then the X server's processor time. Wake-ups are what a thread costs most on a
# guest whose host makes a wake-up on the other core dear; this is where to look when a case costs
# more than its work. CASE: default (48 kHz, linear, N = 8192, 4 labels), heaviest (192 kHz, log
# layout, N = 16384, 16 labels) or heaviest+scope (the same with the scope panel open).
# The main thread is "varnel" with the lowest number, the tick's thread the next "varnel"; varnel-out
# is the output device's thread, varnel-output the output thread that feeds it and the analysis.
# Run from the repository after a build: bash bench/window_threads.sh [default|heaviest|heaviest+scope]
set -euo pipefail
cd "$(dirname "$0")/.."
case_name=${1:-default}
seconds=${SECONDS_TO_RUN:-10}
build=${BUILD:-build}
work=$(mktemp -d)
trap 'varnel_cleanup; rm -rf "$work"' EXIT
# shellcheck source=../scripts/lib/xvfb_varnel.sh
source scripts/lib/xvfb_varnel.sh
varnel_need_x_tools

varnel_play_case "$build" "$work" "$case_name" "$seconds"
sleep 1

# One line per thread: id, name (spaces as _), sleeps, preemptions, minor faults, run time in ns.
snapshot() {
  local task
  for task in /proc/"$VARNEL_PID"/task/*; do
    printf "%s %s %s %s %s\n" "${task##*/}" "$(tr ' ' _ <"$task/comm")" \
      "$(awk '/^voluntary_ctxt/ { v = $2 } /^nonvoluntary_ctxt/ { n = $2 } END { print v, n }' "$task/status")" \
      "$(sed 's/.*) //' "$task/stat" | awk '{ print $8 }')" "$(awk '{ print $1 }' "$task/schedstat")"
  done | sort
}
x_ns() { awk '{ print $1 }' /proc/"$XVFB_PID"/schedstat; }

snapshot >"$work/before"
x_before=$(x_ns)
sleep "$seconds"
snapshot >"$work/after"
x_after=$(x_ns)
varnel_quit

echo "== $case_name: per thread, per second over $seconds s"
join "$work/before" "$work/after" | awk -v s="$seconds" '
  NF == 11 && $2 == $7 {
    cpu = ($11 - $6) / 1e6 / s
    total += cpu
    printf "%-8s %-16s %6.1f sleeps %6.1f preemptions %5.1f page faults %7.2f ms of CPU\n",
      $1, $2, ($8 - $3) / s, ($9 - $4) / s, ($10 - $5) / s, cpu
  }
  END { printf "%-25s %62.2f ms of CPU (%.2f %% of one core)\n", "varnel", total, total / 10 }'
awk -v a="$x_after" -v b="$x_before" -v s="$seconds" 'BEGIN { printf "%-25s %62.2f ms of CPU\n", "X server", (a - b) / 1e6 / s }'
