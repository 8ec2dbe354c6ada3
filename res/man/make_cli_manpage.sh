#!/bin/sh
# Writes varnel-cli's manual page: the template's own sections around the commands and their options,
# which come from the program's --help texts, so that each command and option is written once, in the
# program.
#   make_cli_manpage.sh VARNEL_CLI TEMPLATE OUT VERSION
set -eu
cli=$1 template=$2 out=$3 version=$4

# roff: a backslash prints as \e, a minus as \-; a line must not start with a dot or an apostrophe.
roff_text() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }

# One command's section from "varnel-cli COMMAND --help": its synopsis and description, then each
# option (its continuation lines joined) and each argument as a tagged paragraph. The help option
# itself is left out: the description above says how to ask for it.
command_section() {
  "$cli" "$1" --help | roff_text | awk -v cmd="$1" '
    function flush() {
      if (tag != "" && tag !~ /\\-h, \\-\\-help/) {
        # "\-\-rate <R>": the option in bold, its value in italics
        if (sub(/ </, "\\fR \\fI", tag)) sub(/>$/, "", tag)
        printf ".TP\n\\fB%s\\fR\n%s\n", tag, text
      }
      tag = ""; text = ""
    }
    /^Usage: / { sub(/^Usage: [^ ]*/, ""); sub(/^ \[options\]/, ""); printf ".SS \"varnel\\-cli %s%s\"\n", cmd, $0 == "" ? "" : $0; next }
    /^(Options|Arguments):$/ { flush(); part = $0; next }
    /^$/ { flush(); next }
    part == "" { print; next }
    /^  [^ ]/ {
      flush()
      line = substr($0, 3)
      split_at = index(line, "  ")
      tag = substr(line, 1, split_at - 1)
      text = line; sub(/^[^ ]+( [^ ]+)* +/, "", text)
      if (part == "Arguments:") tag = "\\fI" tag "\\fR"
      next
    }
    { t = $0; sub(/^ +/, "", t); text = text " " t }
    END { flush() }'
  printf '.PP\n'
}

commands=$("$cli" --help | awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1; next } { on = 0 }')
[ -n "$commands" ] || { echo "make_cli_manpage.sh: $cli lists no commands" >&2; exit 1; }
body=$(mktemp)
trap 'rm -f "$body"' EXIT
{
  echo '.SH COMMANDS'
  for c in $commands; do command_section "$c"; done
} >"$body"
awk -v body="$body" -v version="$version" '
  /^@COMMANDS@$/ { while ((getline line < body) > 0) print line; next }
  { gsub(/@VARNEL_VERSION@/, version); print }' "$template" >"$out"
