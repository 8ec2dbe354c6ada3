#!/usr/bin/env bash
# Installs what is missing, builds Varnel for release and makes its Debian package,
# build-package/varnel_VERSION_ARCH.deb (the programs, the menu and software-centre entries, the icons
# and the manual pages, with the dependencies dpkg-shlibdeps computes). Install it with
#   apt install ./build-package/varnel_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=OFF
cmake --build "$build" -j 2
(cd "$build" && cpack)
ls "$build"/varnel_*.deb
