#!/usr/bin/env bash
# Makes the README's pictures of reading the spectrum: varnel on a private X server analysing a
# generated two-tone file, once with the markers A and B on the two tones and the pointer over the
# noise (averaging 16), once with the peak hold over a noise that comes and goes, captured to
# docs/sheet-markers.png and docs/sheet-peak-hold.png. Run after a build; installs the X server and
# tools it needs (apt-get, as root).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build}
work=$(mktemp -d)
trap 'varnel_cleanup; rm -rf "$work"' EXIT
# shellcheck source=lib/xvfb_varnel.sh
source scripts/lib/xvfb_varnel.sh
varnel_need_x_tools

# The sheet's top-left corner in the window's client area (the dialog font is set in pixels, so the
# layout does not move), and the pane columns of 1 kHz and 3150 Hz at 48 kHz: 2048 columns span the
# rate, the plot starts 50 pixels in.
sheet_x=126 sheet_y=62
column() { echo $((50 + $1 * 2048 / 48000)); }

shoot() {
  local window
  window=$(xdotool search --name '^Varnel$' | head -1)
  import -window "$window" "$1"
  echo "$1"
}

"$build/tools/varnel-cli" generate "$work/two-tones.wav" --rate 48000 --bits 24 --seconds 10 \
  --tone 1000:sine:-6:both --tone 3150:sine:-26:both --noise white:-60:both >/dev/null
mkdir -p docs

varnel_start "$build" "$work/markers" m_nbPeakLabels=2 SpectrumAveraging=2
varnel_open_file "$work/two-tones.wav"
sleep 2
window=$(xdotool search --name '^Varnel$' | head -1)
xdotool mousemove --window "$window" $((sheet_x + $(column 1000) + 3)) $((sheet_y + 300)) click 1
xdotool mousemove --window "$window" $((sheet_x + $(column 3150) - 3)) $((sheet_y + 300)) click 1
xdotool mousemove --window "$window" $((sheet_x + $(column 7000))) $((sheet_y + 450))
sleep 1
shoot docs/sheet-markers.png
xdotool windowfocus --sync "$window" key Escape  # the markers go; the next Escape ends the run
varnel_quit

varnel_start "$build" "$work/hold" m_nbPeakLabels=2 PeakHold=1
varnel_open_file "$work/two-tones.wav"
sleep 4
shoot docs/sheet-peak-hold.png
varnel_quit
