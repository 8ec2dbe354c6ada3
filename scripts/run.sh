#!/usr/bin/env bash
# Installs what is missing, builds Varnel and runs a short demonstration of the measurement path
# with the command-line tool: a test signal is generated, analysed, and the spectrum pane written as
# a PNG (build/demo/). The main window comes later; until then this is what runs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j 2

mkdir -p build/demo
cli=build/tools/varnel-cli
"$cli" generate build/demo/demo.wav --rate 48000 --bits 24 --seconds 2 \
  --tone 997:sine:-6:both --tone 3001:square:-30:left --noise pink:-70:both
echo "Peaks of build/demo/demo.wav:"
"$cli" analyze build/demo/demo.wav --labels 6 --png build/demo/demo.png
echo "The spectrum pane: build/demo/demo.png"
"$cli" devices
