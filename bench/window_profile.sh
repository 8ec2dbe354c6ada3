#!/usr/bin/env bash
# Where the window's processor time goes: varnel plays a generated two-tone WAV file through the virtual
# output on a private X server with the spectrum running, and perf samples the program and the X server
# for SECONDS (15). Prints each thread's share of the samples, then the program's heaviest functions
# (self time) and the X server's. CASE: default (48 kHz, linear, N = 8192, 4 labels), heaviest
# (192 kHz, log layout, N = 16384, 16 labels) or heaviest+scope (the same with the scope panel open).
# The main thread is "varnel" with the lowest number, the tick's thread the next "varnel"; varnel-out
# is the output device's thread, varnel-output the output thread that feeds it and the analysis.
# PERF_CALL_GRAPH=dwarf records whole call stacks (through libraries without frame pointers);
# PERF_KEEP=DIR keeps the two data files there for perf report.
# Run from the repository after a build: bash bench/window_profile.sh [default|heaviest]
set -euo pipefail
cd "$(dirname "$0")/.."
case_name=${1:-default}
seconds=${SECONDS_TO_RUN:-15}
build=${BUILD:-build}
work=$(mktemp -d)
trap 'varnel_cleanup; rm -rf "$work"' EXIT
# shellcheck source=../scripts/lib/xvfb_varnel.sh
source scripts/lib/xvfb_varnel.sh
varnel_need_x_tools
command -v perf >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq linux-perf; }

varnel_play_case "$build" "$work" "$case_name" "$seconds"
sleep 2  # past the start of the stream
# perf stops at SIGINT and writes its data; it then exits with a status of its own, which tells nothing.
perf record -q -F 3999 --call-graph "${PERF_CALL_GRAPH:-fp}" -o "$work/varnel.data" -p "$VARNEL_PID" 2>/dev/null &
perf_varnel=$!
perf record -q -F 3999 -g -o "$work/x.data" -p "$XVFB_PID" 2>/dev/null &
perf_x=$!
sleep "$seconds"
kill -INT "$perf_varnel" "$perf_x"
wait "$perf_varnel" "$perf_x" || true
varnel_quit
if [ -n "${PERF_KEEP:-}" ]; then mkdir -p "$PERF_KEEP" && cp "$work/varnel.data" "$work/x.data" "$PERF_KEEP/"; fi

echo "== $case_name: threads of varnel (share of its samples)"
perf report -q -i "$work/varnel.data" --no-children --sort pid --stdio -g none 2>/dev/null | grep "%" | head -12 || true
echo "== $case_name: varnel's heaviest functions (self)"
perf report -q -i "$work/varnel.data" --no-children --sort comm,dso,sym --stdio -g none 2>/dev/null |
  grep '%' | head -30 || true
echo "== $case_name: the X server's heaviest functions (self)"
perf report -q -i "$work/x.data" --no-children --sort dso,sym --stdio -g none 2>/dev/null | grep '%' | head -10 || true
for f in varnel x; do
  printf "%s: %s samples at 3999 per second of processor time\n" "$f" \
    "$(perf report -i "$work/$f.data" --stdio 2>/dev/null | awk '/^# Samples:/ { print $3; exit }')"
done
