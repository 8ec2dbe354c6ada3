#!/usr/bin/env bash
# Builds the Debian package from a build folder (as scripts/package.sh does), unpacks it into a scratch
# root and checks it as a user's system and a software centre would see it: the control fields with
# the computed dependencies, the file list, the software-centre entry and the menu entry passing their
# validators, the manual pages rendering without warnings and naming every command and option of
# varnel-cli's --help, and the unpacked programs running.
#   check_package.sh BUILD VERSION
set -euo pipefail
build=$1 version=$2
for tool in cpack dpkg-deb dpkg-shlibdeps appstreamcli desktop-file-validate man; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (bash scripts/install-deps.sh)"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
arch=$(dpkg --print-architecture)
deb=$scratch/out/varnel_${version}_${arch}.deb
[ -s "$deb" ] || fail "no $(basename "$deb"): $(ls "$scratch/out")"

# The control fields; the libraries come from dpkg-shlibdeps, so each linked one must be there.
info=$(dpkg-deb --info "$deb")
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = varnel ] && [ "$(field Version)" = "$version" ] && [ "$(field Architecture)" = "$arch" ] ||
  fail "wrong name, version or architecture:"$'\n'"$info"
depends=$(field Depends)
for lib in libc6 libstdc++6 libasound2 libqt6core6 libqt6gui6 libqt6widgets6 fonts-liberation; do
  [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || fail "Depends lacks $lib: $depends"
done
[ -n "$(field Description)" ] && [ -n "$(field Maintainer)" ] && [ "$(field Section)" = sound ] ||
  fail "the description, maintainer or section is missing:"$'\n'"$info"

# Every file under /usr, owned by root, none missing; nothing of the build folder.
contents=$(dpkg-deb --contents "$deb")
while read -r mode owner _ _ _ path _; do
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
  [[ "$path" == ./usr/* || "$path" == ./ ]] || fail "$path lies outside /usr"
  [[ "$mode" == d* || "$path" != *"$build"* ]] || fail "$path names the build folder"
done <<<"$contents"
files=(
  usr/bin/varnel usr/bin/varnel-cli usr/libexec/varnel/varnel-cli-analyze
  usr/share/applications/varnel.desktop usr/share/metainfo/com.malvo.varnel.metainfo.xml
  usr/share/icons/hicolor/48x48/apps/varnel.png usr/share/icons/hicolor/256x256/apps/varnel.png
  usr/share/icons/hicolor/scalable/apps/varnel.svg
  usr/share/man/man1/varnel.1.gz usr/share/man/man1/varnel-cli.1.gz
)
for file in "${files[@]}"; do
  grep -q " \./$file\$" <<<"$contents" || fail "the package lacks /$file"
done

root=$scratch/root
dpkg -x "$deb" "$root"
usr=$root/usr

appstreamcli validate --no-net "$usr/share/metainfo/com.malvo.varnel.metainfo.xml" ||
  fail "the software-centre entry does not validate"
desktop-file-validate "$usr/share/applications/varnel.desktop" || fail "the menu entry does not validate"
grep -q '<launchable type="desktop-id">varnel.desktop</launchable>' "$usr/share/metainfo/com.malvo.varnel.metainfo.xml" ||
  fail "the software-centre entry does not launch varnel.desktop"

# The pages render without a warning from groff, and varnel-cli's names every command and option
# that the unpacked program's help lists.
for page in varnel varnel-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page.1 renders with warnings: $warnings"
done
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$usr/share/man/man1/varnel-cli.1.gz" 2>/dev/null | col -b)
commands=$("$usr/bin/varnel-cli" --help | awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1; next } { on = 0 }')
[ -n "$commands" ] || fail "the unpacked varnel-cli --help lists no commands"
for command in $commands; do
  grep -q "^   varnel-cli $command\b" <<<"$page" || fail "varnel-cli.1 lacks the command $command"
  for option in $("$usr/bin/varnel-cli" "$command" --help | grep -o '^  \(-h, \)\?--[a-z0-9-]*' | grep -v -- '--help'); do
    grep -q -- "^       $option\b" <<<"$page" || fail "varnel-cli.1 lacks $command's option $option"
  done
done

# The unpacked programs run, and varnel-cli finds its analyze helper under libexec.
"$usr/bin/varnel" --version | grep -qx "Varnel $version.*" || fail "the unpacked varnel --version: $("$usr/bin/varnel" --version)"
"$usr/bin/varnel-cli" --help | grep -q '^Usage: varnel-cli COMMAND' || fail "the unpacked varnel-cli --help"
"$usr/bin/varnel-cli" analyze --help | grep -q 'FILE.wav' || fail "the unpacked varnel-cli cannot reach its analyze helper"
echo "$(basename "$deb"): Depends: $depends"
