#!/bin/sh
# Builds the tests that run the built-in synthesizer's and the MIDI input's threads with
# ThreadSanitizer and runs them. A race report fails the run.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
tests="synth_tests playback_tests sound_tests"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPENTARO_TSAN=ON -DPENTARO_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build build-tsan --target $tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(pwd)/tests/tsan.supp"
export QT_QPA_PLATFORM=offscreen
for t in $tests; do
  echo "ThreadSanitizer: $t"
  build-tsan/tests/$t --gtest_brief=1
done
