#!/bin/sh
# Builds everything as a release, with every warning an error, and runs every test there:
# the optimiser finds warnings the debug build does not, and the tests run as users get them.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-release-werror -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENTARO_WERROR=ON >/dev/null
cmake --build build-release-werror
export QT_QPA_PLATFORM=offscreen
cd build-release-werror
ctest --output-on-failure -j"$(nproc)"
