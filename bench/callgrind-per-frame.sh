#!/bin/sh
# Instructions per frame of the saw-and-biquad cases, counted by callgrind, which repeats exactly
# (timings do not). Each case runs a fixed number of 64-frame blocks; only the block function is
# counted. usage: bench/callgrind-per-frame.sh [BUILD_DIR] [BLOCKS]
set -eu
build=${1:-build}
blocks=${2:-200}
bench="$build/bin/bench_SawBiquadBench"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# Prints the instructions per frame of one case.
count() {
  BENCH_ITERATIONS=$blocks valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="*$2*" \
    "$bench" --benchmark_filter="$1" >/dev/null 2>&1
  total=$(sed -n 's/^summary: //p' "$out")
  echo $((total / (blocks * 64)))
}

echo "voices  plug-in  mono  poly  sse  ratio  mono-ratio  poly-ratio"
for voices in 0 1 16 64; do
  plugin=$(count "BM_SawBiquadPlugin/voices:$voices/" ProcessPluginBlock)
  if [ "$voices" -eq 0 ]; then
    echo "$voices  $plugin  -  -  -  -  -  -"
    continue
  fi
  mono=$(count "BM_SawBiquadMono/voices:$voices/" ProcessPluginBlock)
  poly=$(count "BM_SawBiquadPoly/voices:$voices/" ProcessPluginBlock)
  sse=$(count "BM_SawBiquadSse/voices:$voices/" ProcessSseBlock)
  echo "$voices  $plugin  $mono  $poly  $sse  $(awk "BEGIN { printf \"%.2f  %.2f  %.2f\", $plugin / $sse, $mono / $sse, $poly / $sse }")"
done
