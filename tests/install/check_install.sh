#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks what a desktop needs: both programs in bin/ (and
# running from there, varnel-cli's analyze helper included), the menu entry, and the icon in the
# hicolor theme at 48 and 256 pixels and as SVG.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for file in bin/varnel bin/varnel-cli share/applications/varnel.desktop \
            share/icons/hicolor/scalable/apps/varnel.svg; do
  [ -s "$prefix/$file" ] || fail "$file is missing"
done
[ -x "$prefix/bin/varnel" ] && [ -x "$prefix/bin/varnel-cli" ] || fail "the programs are not executable"

# A PNG's width and height are the big-endian words at bytes 16 and 20 of its header.
for size in 48 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/varnel.png
  [ -s "$png" ] || fail "the ${size} pixel icon is missing"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
                  awk '{print ($1*16777216+$2*65536+$3*256+$4), ($5*16777216+$6*65536+$7*256+$8)}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size} pixel icon is ${w}x${h}"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/varnel.svg" || fail "the SVG icon is no SVG"

"$prefix/bin/varnel" --version | grep -q '^Varnel ' || fail "the installed varnel does not run"
"$prefix/bin/varnel-cli" --version | grep -q '^Varnel ' || fail "the installed varnel-cli does not run"
# analyze runs in a helper program that the installed varnel-cli must find.
"$prefix/bin/varnel-cli" analyze --help | grep -q 'FILE.wav' || fail "the installed varnel-cli cannot analyze"
echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
