#!/usr/bin/env bash
# Makes the README's picture of the analyser window: varnel on a private X server analysing a
# generated two-tone file, captured to docs/varnel-window.png. Run after a build (bash scripts/run.sh
# or the test command); installs the X server and tools it needs (apt-get, as root).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build}
work=$(mktemp -d)
trap 'varnel_cleanup; rm -rf "$work"' EXIT
# shellcheck source=lib/xvfb_varnel.sh
source scripts/lib/xvfb_varnel.sh
varnel_need_x_tools

"$build/tools/varnel-cli" generate "$work/two-tones.wav" --rate 48000 --bits 24 --seconds 10 \
  --tone 1000:sine:-6:both --tone 3150:sine:-26:both --noise pink:-96:both >/dev/null
varnel_start "$build" "$work/config" m_nbPeakLabels=4
varnel_open_file "$work/two-tones.wav"
sleep 2
mkdir -p docs
window=$(xdotool search --name '^Varnel$' | head -1)
import -window "$window" docs/varnel-window.png
varnel_quit
echo "docs/varnel-window.png"
