# Runs varnel on a private X server and drives it as a user would. Sourced by the benchmark and the
# screenshot script; needs Xvfb and xdotool (scripts/install-deps.sh installs them).
#   varnel_start_x FIRST LAST TRIES                  starts a private Xvfb on a free display number
#   varnel_start BUILD CONFIG_DIR [NAME=VALUE ...]   starts Xvfb and varnel with these stored settings
#   varnel_open_file PATH                            opens a WAV file through the window's file dialog
#   varnel_fill_file_dialog TITLE PATH               answers an open or save dialog with PATH
#   varnel_open_scope                                opens the scope panel and puts it below the window
#   varnel_open_readings                             opens the readings panel
#   varnel_play_case BUILD WORK CASE SECONDS         starts varnel playing a benchmark case's file
#   varnel_quit                                      Escape: the window ends its run; waits for it
# Sets VARNEL_PID, XVFB_PID and DISPLAY.

# Installs the X server and tools these functions use when they are missing (apt-get, as root).
varnel_need_x_tools() {
  local missing=() p
  for p in xvfb xdotool x11-utils imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# varnel_start_x FIRST LAST TRIES: a private X server on the first display number from FIRST to LAST
# that nobody holds and whose server answers within TRIES tenths of a second (a server that does not
# come up moves on to the next number). Sets X_PID and exports DISPLAY; 1 when none came up.
varnel_start_x() {
  local display up=0
  for display in $(seq "$1" "$2"); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
    # shellcheck disable=SC2086  # XVFB_EXTRA: more options, word by word
    Xvfb ":$display" -screen 0 1400x960x24 -nolisten tcp ${XVFB_EXTRA:-} >/dev/null 2>&1 &
    X_PID=$!
    for _ in $(seq "$3"); do
      kill -0 "$X_PID" 2>/dev/null || break
      # Our own server must answer, not one of an earlier run still on its way out.
      DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && sleep 0.2 && kill -0 "$X_PID" 2>/dev/null && { up=1; break; }
      sleep 0.1
    done
    [ "$up" = 1 ] && break
    kill "$X_PID" 2>/dev/null || true
  done
  [ "$up" = 1 ] || return 1
  export DISPLAY=":$display"
}

varnel_start() {
  local build=$1 config=$2
  shift 2
  mkdir -p "$config/Malvo"
  {
    echo "[Preferences]"
    echo "CurAudioDevOut=Virtual loop-back output"
    echo "CurAudioDevIn=Virtual loop-back input"
    for setting in "$@"; do echo "$setting"; done
  } >"$config/Malvo/Varnel.ini"
  varnel_start_x 90 130 50 || { echo "no X server could be started" >&2; return 1; }
  XVFB_PID=$X_PID
  VARNEL_LOG="$config/varnel.log"
  XDG_CONFIG_HOME="$config" "$build/ui/varnel" >"$VARNEL_LOG" 2>&1 &
  VARNEL_PID=$!
  for _ in $(seq 100); do xdotool search --name '^Varnel$' >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 0.5
}

# The "Open Input WAV File" button lies at a fixed place of the client area (the dialog font is set in
# pixels); the file dialog opens with its name field focused.
varnel_open_file() {
  local window
  window=$(xdotool search --name '^Varnel$' | head -1)
  if [ -z "$window" ]; then
    echo "varnel did not open its window:" >&2
    cat "$VARNEL_LOG" >&2
    return 1
  fi
  xdotool mousemove --window "$window" 78 69 click 1
  varnel_fill_file_dialog 'Open Input WAV File' "$1"
}

# varnel_fill_file_dialog TITLE PATH: waits for the file dialog whose title matches TITLE, types PATH
# into its name field (where it opens focused) and confirms.
varnel_fill_file_dialog() {
  local dialog=""
  for _ in $(seq 50); do
    dialog=$(xdotool search --name "$1" 2>/dev/null | head -1)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  sleep 0.8  # the dialog settles its focus on the name field
  [ -n "$dialog" ] && xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool type --delay 2 "$2"
  xdotool key Return
  sleep 0.5
}

# The "Scope" button lies at a fixed place of the client area, like "Open Input WAV File", with
# "Readings" right of it on the same row.
varnel_open_scope() {
  local window scope=""
  window=$(xdotool search --name '^Varnel$' | head -1)
  xdotool mousemove --window "$window" 30 577 click 1
  for _ in $(seq 50); do
    scope=$(xdotool search --name '^Scope$' 2>/dev/null | head -1)
    [ -n "$scope" ] && break
    sleep 0.1
  done
  if [ -z "$scope" ]; then
    echo "the scope panel did not open" >&2
    return 1
  fi
  xdotool windowmove "$scope" 0 670
}

# Stops whatever varnel_start started, also after a failure (for an EXIT trap).
varnel_cleanup() {
  # Either may be gone already; under set -e a failed kill would end the caller with an error.
  if [ -n "${VARNEL_PID:-}" ]; then kill "$VARNEL_PID" 2>/dev/null || true; fi
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  return 0
}

# varnel_play_case BUILD WORK CASE SECONDS: varnel started with the settings of CASE, playing a
# generated two-tone WAV file (made in WORK, SECONDS + 10 s long) through the virtual output. CASE:
# default (48 kHz, linear, N = 8192, 4 labels), heaviest (192 kHz, log layout, N = 16384, 16 labels)
# or heaviest+scope (the same with the scope panel open). 2 when CASE is none of these.
varnel_play_case() {
  local build=$1 work=$2 name=$3 seconds=$4 rate settings
  case $name in
    default) rate=48000 settings=() ;;
    heaviest | heaviest+scope) rate=192000 settings=(FFT_LENGTH=4 LogFreqScale=1 m_nbPeakLabels=16) ;;
    *) echo "CASE must be default, heaviest or heaviest+scope" >&2; return 2 ;;
  esac
  "$build/tools/varnel-cli" generate "$work/$rate.wav" --rate "$rate" --bits 16 \
    --seconds $((seconds + 10)) --tone 997:sine:-6:both --tone 3001:sine:-30:both \
    --noise pink:-80:both >/dev/null
  varnel_start "$build" "$work/config" "${settings[@]}"
  if [ "$name" = heaviest+scope ]; then varnel_open_scope; fi
  varnel_open_file "$work/$rate.wav"
}

varnel_quit() {
  local window
  window=$(xdotool search --name '^Varnel$' | head -1)
  [ -n "$window" ] && xdotool windowfocus --sync "$window" key Escape 2>/dev/null || kill "$VARNEL_PID" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$VARNEL_PID" 2>/dev/null || break; sleep 0.1; done
  kill "$VARNEL_PID" 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  # The next run may take the same display once the server has let it go.
  for _ in $(seq 50); do [ -e "/tmp/.X${DISPLAY#:}-lock" ] || break; sleep 0.1; done
}

varnel_open_readings() {
  local window panel=""
  window=$(xdotool search --name '^Varnel$' | head -1)
  xdotool mousemove --window "$window" 100 577 click 1
  for _ in $(seq 50); do
    panel=$(xdotool search --name '^Varnel Readings$' 2>/dev/null | head -1)
    [ -n "$panel" ] && break
    sleep 0.1
  done
  if [ -z "$panel" ]; then
    echo "the readings panel did not open" >&2
    return 1
  fi
}
