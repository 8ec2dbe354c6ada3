# Walks the real program through its windows (varnel_ui_tour, built with the tests) and takes a
# screenshot at each stop. Sourced by the Wayland and the HiDPI screenshot scripts.
#   ui_tour BUILD OUT_DIR SHOOT   runs the tour on the Qt platform the environment names; at each
#                                 stop runs "SHOOT OUT_DIR/NAME.png" and prints the file's path
# The program reads its settings from a scratch folder that plays through the built-in virtual devices.

ui_tour() {
  local build=$1 out=$2 shoot=$3 tour=$1/tests/varnel_ui_tour
  [ -x "$tour" ] || { echo "$tour is missing: build the tests first (target varnel_ui_tour)" >&2; return 1; }
  local config
  config=$(mktemp -d)
  mkdir -p "$config/Malvo" "$out"
  printf '[Preferences]\nCurAudioDevOut=Virtual loop-back output\nCurAudioDevIn=Virtual loop-back input\nm_nbPeakLabels=4\n' \
    >"$config/Malvo/Varnel.ini"
  local line name status=0
  coproc TOUR { XDG_CONFIG_HOME="$config" HOME="$config" exec "$tour" 2>"$out/tour.log"; }
  local pid=$TOUR_PID
  while IFS= read -r line <&"${TOUR[0]}"; do
    name=${line#shot }
    [ "$name" != "$line" ] || continue
    if "$shoot" "$out/$name.png"; then echo "$out/$name.png"; else status=1; fi
    echo next >&"${TOUR[1]}"
  done
  wait "$pid" || { echo "the tour failed: $(tail -5 "$out/tour.log")" >&2; status=1; }
  rm -rf "$config"
  return "$status"
}
