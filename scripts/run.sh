#!/bin/sh
# Builds Pentaro and starts it.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENTARO_TESTS=OFF -DPENTARO_BENCH=OFF >/dev/null
cmake --build build --target pentaro
exec build/pentaro/pentaro
