#!/usr/bin/env bash
# Runs a command against a private, headless PipeWire: its own runtime folder, session bus and
# configuration, a null sink that drives the graph, and WirePlumber for the session policy.
# Everything it starts is stopped when the command ends. Exits 77 (after saying why) when the daemon
# cannot be started on this machine, so a test runner can report the test as skipped.
#   scripts/private-pipewire.sh COMMAND [ARG ...]
set -uo pipefail

skip() {
  echo "private PipeWire unavailable: $*; skipping" >&2
  exit 77
}

for tool in dbus-daemon pipewire wireplumber; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/varnel-pw.XXXXXX") || skip "no scratch folder"
pids=()
cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null && { for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done; }
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run XDG_CONFIG_HOME=$scratch/config
export XDG_STATE_HOME=$scratch/state XDG_DATA_HOME=$scratch/data
mkdir -p "$HOME" "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$XDG_STATE_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset PIPEWIRE_REMOTE PULSE_SERVER DISPLAY WAYLAND_DISPLAY

# The sink: it drives the graph with its own clock, so the pace is the null sink's, and its monitor
# is what the default capture device records.
cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/50-null-sink.conf" <<'CONF'
context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = "varnel-null-sink"
      node.description = "Null sink"
      media.class = "Audio/Sink"
      audio.position = [ FL FR ]
      object.linger = true
      priority.driver = 10000
      priority.session = 10000
      monitor.channel-volumes = true
    }
  }
]
CONF

log=$scratch/daemons.log
dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --nofork --nopidfile >>"$log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus

wait_for() {  # wait_for SECONDS COMMAND...: true once COMMAND succeeds
  local tries=$(($1 * 20))
  shift
  for ((t = 0; t < tries; t++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}
wait_for 5 test -S "$XDG_RUNTIME_DIR/bus" || { cat "$log" >&2; skip "the session bus did not start"; }

pipewire >>"$log" 2>&1 &
pids+=($!)
wait_for 5 test -S "$XDG_RUNTIME_DIR/pipewire-0" || { cat "$log" >&2; skip "pipewire did not start"; }
wireplumber >>"$log" 2>&1 &
pids+=($!)
# Ready once the session manager has made the null sink the default one.
sink_is_default() { wpctl inspect @DEFAULT_AUDIO_SINK@ 2>/dev/null | grep -q varnel-null-sink; }
wait_for 10 sink_is_default || { cat "$log" >&2; skip "wireplumber did not pick the null sink"; }

"$@"
