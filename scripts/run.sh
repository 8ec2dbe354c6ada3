#!/usr/bin/env bash
# Installs what is missing, builds Varnel and starts the analyser window. On a machine without a sound
# card it runs on its built-in virtual devices; without a display it says so and points to varnel-cli.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j 2
exec build/ui/varnel
