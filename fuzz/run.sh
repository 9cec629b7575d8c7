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
mkdir -p "$out/corpus"
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc/library -Isrc/music -Isrc/composer $(pkg-config --cflags Qt6Widgets) \
  fuzz/melodyfile_fuzz.cpp src/library/melodyfile.cpp src/library/windows1252.cpp \
  src/music/textformat.cpp src/music/fileerrors.cpp src/composer/melodymodel.cpp src/library/bookmarks.cpp src/music/messageservice.cpp \
  $(pkg-config --libs Qt6Widgets) -o "$out/melodyfile_fuzz"
cd "$out"
exec ./melodyfile_fuzz -runs="$runs" -max_len=8192 -print_final_stats=1 -dict=../fuzz/melody.dict "$@" corpus ../fuzz/corpus
