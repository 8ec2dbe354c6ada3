#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite.
#   SANITIZE=address  AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
#   SANITIZE=thread   ThreadSanitizer build (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

case "${SANITIZE:-}" in
  "") build=build; flags=() ;;
  address) build=build-asan; flags=(-DVARNEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  thread) build=build-tsan; flags=(-DVARNEL_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    # The sound-server client libraries the ALSA plugins load are not instrumented (tests/tsan.supp).
    export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}" ;;
  *) echo "SANITIZE must be empty, address or thread" >&2; exit 2 ;;
esac

# A short fuzzing run of the WAV reader first (clang, libFuzzer, ASan and UBSan).
if [ -z "${SANITIZE:-}" ]; then
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVARNEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build-fuzz -j 2 --target wav_reader_fuzz wav_fuzz_seeds
  ctest --test-dir build-fuzz --output-on-failure
fi

cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j 2
ctest --test-dir "$build" --output-on-failure -j 2
