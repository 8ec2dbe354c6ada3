#!/usr/bin/env bash
# on_private_x.sh PROGRAM [ARGS...]: runs the window tests' PROGRAM on Qt's X platform against a private
# Xvfb, which it stops afterwards; exits 77 (skipped) where Xvfb is missing.
set -uo pipefail
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is missing" >&2; exit 77; }
# shellcheck source=../../scripts/lib/xvfb_varnel.sh
source "$(dirname "$0")/../../scripts/lib/xvfb_varnel.sh"
varnel_start_x 171 230 100 || { echo "no X server could be started" >&2; exit 1; }
trap 'kill "$X_PID" 2>/dev/null' EXIT
VARNEL_TEST_PLATFORM=xcb "$@"
