#!/bin/bash
# Builds Pentaro in release mode, runs every benchmark in bench/ and prints one table:
# each figure, its goal, pass or fail. Benchmarks print their figures as
#   BENCH <name> <value> <unit> <goal> <PASS|FAIL|->
# (bench/benchreport.h); their full output goes to build-release/bench/<name>.log.
# Exits non-zero when a figure misses its goal or a benchmark fails.
#   scripts/bench.sh [BENCHMARK ...]    default: every benchmark built
# With no display or sound server, it starts a private X server and a PulseAudio server
# with a null sink (when xvfb and pulseaudio are installed), stopped again at the end.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" >/dev/null
out=build-release/bench

pids=()
tmp=$(mktemp -d /tmp/pentaro-bench.XXXXXX)
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  exec 3<> <(:)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
  pids+=($!)
  read -r -t 10 dpy <&3 && export DISPLAY=:$dpy
  exec 3<&-
fi
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
if ! pactl info >/dev/null 2>&1 && command -v pulseaudio >/dev/null; then
  export PULSE_SERVER=unix:$tmp/pulse PULSE_RUNTIME_PATH=$tmp/rt PULSE_STATE_PATH=$tmp/state
  export PULSE_COOKIE=$tmp/cookie PULSE_CLIENTCONFIG=$tmp/client.conf
  echo "autospawn = no" > "$PULSE_CLIENTCONFIG"
  # No rewinds: a null sink that rewinds renders those frames again into its monitor, and
  # the recording then runs up to 0.1 % long and bends, most of all as a stream wakes.
  printf '%s\n' "load-module module-native-protocol-unix socket=$tmp/pulse auth-anonymous=1" \
    "load-module module-null-sink sink_name=out rate=48000 channels=2 norewinds=1" "set-default-sink out" \
    > "$tmp/default.pa"
  pulseaudio -n -F "$tmp/default.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no \
    --high-priority=no --log-target=file:"$tmp/pulse.log" </dev/null >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
fi

# A benchmark with arguments is given as one word: "playback_bench --server".
if [ $# -gt 0 ]; then benches=("$@"); else
  benches=()
  for f in "$out"/*; do [ -f "$f" ] && [ -x "$f" ] && benches+=("$(basename "$f")"); done
  # The player once more into the sound server, its onsets found in the recorded monitor.
  if pactl info >/dev/null 2>&1 && [ -x "$out/playback_bench" ]; then benches+=("playback_bench --server"); fi
fi
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), \
$(awk '/MemTotal/ {printf "%.0f GB", $2/1048576}' /proc/meminfo); display ${DISPLAY:-offscreen}; \
sound server $(pactl info 2>/dev/null | sed -n 's/^Server Name: //p' | head -1)${PULSE_SERVER:+ (private null sink)}; \
load average at the start $(cut -d' ' -f1-3 /proc/loadavg)"
failed=0
log() { echo "$out/${1// /}.log"; }
for b in "${benches[@]}"; do
  echo "running $b ..." >&2
  code=0
  read -r -a command <<<"$b"
  timeout 1800 "$out/${command[0]}" "${command[@]:1}" >"$(log "$b")" 2>&1 || code=$?
  name=${b// /_}
  grep -q '^BENCH ' "$(log "$b")" || echo "BENCH $name:_no_figures - - - $([ $code = 0 ] && echo - || echo FAIL)" >>"$(log "$b")"
  [ $code = 0 ] || echo "BENCH $name:_exit_code_$code - - - FAIL" >>"$(log "$b")"
done
printf '\n| %-50s | %10s | %-7s | %-8s | %-4s |\n' figure value unit goal pass
printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..52})" "$(printf -- '-%.0s' {1..12})" \
  "$(printf -- '-%.0s' {1..9})" "$(printf -- '-%.0s' {1..10})" "$(printf -- '-%.0s' {1..6})"
for b in "${benches[@]}"; do
  while read -r _ name value unit goal pass; do
    printf '| %-50s | %10s | %-7s | %-8s | %-4s |\n' "${name//_/ }" "$value" "$unit" "$goal" "$pass"
    [ "$pass" = FAIL ] && failed=$((failed + 1))
  done < <(grep '^BENCH ' "$(log "$b")")
done
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
if [ $failed = 0 ]; then echo "every figure within its goal"; else echo "$failed figure(s) miss their goal"; exit 1; fi
