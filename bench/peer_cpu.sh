#!/usr/bin/env bash
# CPU per drawn spectrum of varnel and of a lean peer analyser (jaaa, a Debian package: X11, FFTW) on
# the same live signal: a private headless PipeWire whose null sink plays a 48 kHz two-tone (997 Hz at
# -6 dB, 3001 Hz at -30 dB), and each program analyses the sink's monitor through the server's ALSA
# plugin on a private X server. Rounds alternate, varnel first, each SECONDS (20) long after a settle
# of two seconds, ROUNDS (4) of each; per round each program's processor time per drawn update and
# the ratio varnel / peer, then the medians.
#
# Counting updates: varnel counts the spectra it drew itself (VARNEL_PAINT_STATS, as window_cpu.sh
# uses it). The peer has no such count, so bench/x_updates.py watches its window through the X damage
# extension and counts bursts of drawing (one redraw is a few requests close together). The same
# count runs on varnel's window as a check of the method: it is printed beside varnel's own.
# The peer's CPU is the kernel's account of its process (/proc/PID/stat) over the counted stretch.
#
# Each program has its own X server, and each server's CPU over the counted stretch is printed as well
# (ms per update): a program that draws through X requests (lines, rectangles) has the server do its
# drawing, one that sends finished pixels has it copy them. The last ratio counts both programs with
# their servers.
#
# The peer runs with its defaults (its own FFT length and window size), capturing two channels.
# It is no dependency of varnel: this script installs it (apt-get, as root) when it is missing.
# Run from the repository after a build: bash bench/peer_cpu.sh (PEER_CPU_TRACE=1 traces the rounds).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SECONDS_TO_RUN:-20}
rounds=${ROUNDS:-4}
build=${BUILD:-build}
export SECONDS_TO_RUN=$seconds ROUNDS=$rounds BUILD=$build

if [ -z "${PEER_CPU_INSIDE:-}" ]; then
  missing=()
  for p in jaaa python3-xlib; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  PEER_CPU_INSIDE=1 exec bash scripts/private-pipewire.sh bash ${PEER_CPU_TRACE:+-x} "$0" "$@"
fi

# From here on inside the private PipeWire (its runtime folder, bus and null sink).
work=$(mktemp -d)
trap 'varnel_cleanup || true; peer_cleanup || true; kill "${PLAYER_PID:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=../scripts/lib/xvfb_varnel.sh
source scripts/lib/xvfb_varnel.sh
varnel_need_x_tools
capture="pipewire:CHANNELS=2,RATE=48000"

# The two-tone, long enough for every round with room to spare, played into the default (null) sink.
length=$((rounds * 2 * (seconds + 15) + 30))
"$build/tools/varnel-cli" generate "$work/two-tone.wav" --rate 48000 --bits 16 --seconds "$length" \
  --tone 997:sine:-6:both --tone 3001:sine:-30:both >/dev/null
pw-play "$work/two-tone.wav" 2>"$work/player.log" &
PLAYER_PID=$!
sleep 1

# cpu_ticks PID: user + system clock ticks of the process so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# run_ns PID: nanoseconds on a processor of all the process's threads so far (the scheduler's account).
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }

# top_window NAME_PATTERN: the first window whose name matches, waiting up to ten seconds.
top_window() {
  local w=""
  for _ in $(seq 100); do
    w=$(xdotool search --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}

# varnel_round N: appends "varnel CPU-ms-per-spectrum spectra/s damage-updates/s X-server-ms-per-spectrum"
# to $work/rounds.
varnel_round() {
  local config="$work/varnel.$1" window damaged x_before x_after
  mkdir -p "$config"
  VARNEL_PAINT_STATS="$config/stats" varnel_start "$build" "$config" "CurAudioDevIn=Default capture device"
  window=$(top_window '^Varnel$')
  xdotool mousemove --window "$window" 78 30 click 1  # "Open Audio Input": opens and starts the spectrum
  sleep 2
  x_before=$(run_ns "$XVFB_PID")
  damaged=$(/usr/bin/python3 bench/x_updates.py "$window" "$seconds")
  x_after=$(run_ns "$XVFB_PID")
  varnel_quit
  if [ ! -s "$config/stats" ]; then
    echo "varnel round $1: no figures (did the input open?)" >&2
    cat "$config/varnel.log" >&2
    return 1
  fi
  awk -v damaged="$damaged" -v seconds="$seconds" -v x="$((x_after - x_before))" '{ v[$1] = $2 } END {
      rate = v["paints"] / v["seconds"]
      printf "varnel %.4f %.2f %.2f %.4f\n", 1000 * v["cpu_seconds"] / v["paints"], rate, damaged / seconds, x / 1e6 / (rate * seconds)
    }' "$config/stats" >>"$work/rounds"
}

PEER_PID="" PEER_X_PID=""
peer_cleanup() {
  [ -n "$PEER_PID" ] && kill "$PEER_PID" 2>/dev/null
  [ -n "$PEER_X_PID" ] && kill "$PEER_X_PID" 2>/dev/null
  return 0
}

# peer_round N: appends "peer CPU-ms-per-update updates/s updates/s X-server-ms-per-update" to $work/rounds.
peer_round() {
  local window before after updates hz x_before x_after
  # A loaded machine may take seconds to bring its server up.
  varnel_start_x 140 180 150 || { echo "peer round $1: no X server could be started" >&2; return 1; }
  PEER_X_PID=$X_PID
  jaaa -A -C "$capture" -r 48000 >"$work/peer.$1.log" 2>&1 &
  PEER_PID=$!
  window=$(top_window 'jaaa')
  if [ -z "$window" ]; then
    echo "peer round $1: no window" >&2
    cat "$work/peer.$1.log" >&2
    peer_cleanup
    PEER_PID="" PEER_X_PID=""
    return 1
  fi
  sleep 2
  hz=$(getconf CLK_TCK)
  before=$(cpu_ticks "$PEER_PID")
  x_before=$(run_ns "$PEER_X_PID")
  updates=$(/usr/bin/python3 bench/x_updates.py "$window" "$seconds")
  x_after=$(run_ns "$PEER_X_PID")
  after=$(cpu_ticks "$PEER_PID")
  kill "$PEER_PID"
  wait "$PEER_PID" 2>/dev/null || true
  kill "$PEER_X_PID"
  wait "$PEER_X_PID" 2>/dev/null || true
  PEER_PID="" PEER_X_PID=""
  awk -v b="$before" -v a="$after" -v u="$updates" -v hz="$hz" -v s="$seconds" -v x="$((x_after - x_before))" 'BEGIN {
      printf "peer %.4f %.2f %.2f %.4f\n", (u ? 1000 * (a - b) / hz / u : 0), u / s, u / s, (u ? x / 1e6 / u : 0)
    }' >>"$work/rounds"
}

printf "%-5s %-30s %-30s %-6s %-22s %s\n" round "varnel: ms CPU/spectrum (spectra/s; damage count/s)" \
  "peer: ms CPU/update (updates/s)" ratio "X servers: varnel, peer" "ratio with servers"
for round in $(seq "$rounds"); do
  varnel_round "$round"
  # A server that went away just after answering leaves the peer without a display: one more try.
  peer_round "$round" || peer_round "$round"
  tail -2 "$work/rounds" | awk -v r="$round" '
    $1 == "varnel" { v = $2; vr = $3; vd = $4; vx = $5 } $1 == "peer" { p = $2; pr = $3; px = $5 }
    END { printf "%-5d %.3f (%.1f/s; %.1f/s)%13s %.3f (%.1f/s)%17s %-6.2f %.3f, %.3f%12s %.2f\n", r, v, vr, vd, "", p, pr, "",
                 (p ? v / p : 0), vx, px, "", (p + px ? (v + vx) / (p + px) : 0) }'
done
awk '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  $1 == "varnel" { v[++nv] = $2; vw[nv] = $2 + $5 } $1 == "peer" { p[++np] = $2; pw[np] = $2 + $5 }
  END { mv = median(v, nv); mp = median(p, np); mvw = median(vw, nv); mpw = median(pw, np)
        printf "median of %d rounds: varnel %.3f ms, peer %.3f ms of CPU per drawn update, ratio %.2f\n", nv, mv, mp, (mp ? mv / mp : 0)
        printf "with each program'"'"'s X server: varnel %.3f ms, peer %.3f ms, ratio %.2f\n", mvw, mpw, (mpw ? mvw / mpw : 0) }' "$work/rounds"
