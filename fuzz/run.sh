#!/bin/sh
# Fuzzes the melody-file reader with libFuzzer (clang, ASan and UBSan).
#   fuzz/run.sh [RUNS] [extra libFuzzer options]   default 10000000 runs, inputs up to 8 KB
# New inputs it finds go to build-fuzz/corpus; fuzz/corpus holds the seeds kept in the tree,
# which the ordinary tests replay. A crash is written to build-fuzz/ as crash-<hash>.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-10000000}
[ $# -gt 0 ] && shift
out=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENTARO_FUZZ=ON \
  -DPENTARO_TESTS=OFF -DPENTARO_BENCH=OFF >/dev/null
cmake --build "$out" --target melodyfile_fuzz
mkdir -p "$out/corpus"
cd "$out"
exec ./melodyfile_fuzz -runs="$runs" -max_len=8192 -print_final_stats=1 -dict=../fuzz/melody.dict "$@" corpus ../fuzz/corpus
