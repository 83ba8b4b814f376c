#!/usr/bin/env bash
# Builds everything (through setup.sh) and runs every stage, each one even when one before failed:
#   build   ./setup.sh: packages (with those only the tests need), configure, build of all targets
#   main    ./run.sh, the user's main job, started from another folder, and a check of what it made:
#           the demos' sounds hold their pitches, the pictures have their sizes and are not blank
#   ctest   every test suite with CTest (arguments to test.sh go to ctest, e.g. -R FontSpec)
#   asan    under AddressSanitizer and UndefinedBehaviorSanitizer (clang; the build the fuzz stage
#           uses too, in build-fuzz/): the stream components' suite (cells and blocks that running
#           code reads are freed only when their last user goes) and the scripting suite, with
#           stack use after return caught (no script work item writes to a caller that stopped
#           waiting), the image decoders and archive readers on broken and
#           oversized data, our own anti-aliased coverage on bad and far-off points, the editor's
#           undo and redo (deleted and refused items are freed, none twice), and the media file
#           readers on files other programs write and on cut and malformed ones, and network
#           clients closed, reopened and deleted during a host-name lookup (the lookup ends
#           touching nothing freed), string formats and plug-in headers with values out of range,
#           and parser rules nested deeper than the stack allows, and quarnel-host --validate over
#           the demos, every system module exported as a plug-in and the planted faults
#   tsan    the plug-in's state and parameter paths and quarnel-host --validate's threads over the
#           demos and the system modules, the response-curve pull, text drawn on two threads,
#           front-panel redraw requests against the tick, and the sequencer recording on
#           an audio thread while its view paints, its buttons toggle and its tracks save, under
#           ThreadSanitizer (a state read, a pull, a redraw trigger, a paint or a save while
#           another thread renders or ticks)
#   fuzz    every loader's fuzz target (clang, libFuzzer, ASan, UBSan; build-fuzz/) for a few hundred
#           runs over the seeds fuzz_seeds writes and the inputs under tests/fixtures/fuzz/<target>/
#           that once showed a fault: a smoke run of seconds, not a search; the seeds
#           under seeds/slow/ (inputs a quadratic reader once took a minute over, linear ones about
#           two seconds under the sanitizers) run afterwards, one target at a time, under a
#           10-second time-out
# The sanitizer stages run each test program in parallel shards. Prints each stage's result and
# ends non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")"
root=$PWD

names=()
results=()
run_stage() {
  local name=$1
  shift
  echo "== test.sh: $name"
  local start=$SECONDS
  local result=passed
  "$@" || result=FAILED
  names+=("$name")
  results+=("$result")
  echo "== test.sh: $name $result ($((SECONDS - start)) s)"
}

stage_build() { TEST_PACKAGES=1 ./setup.sh; }
stage_main() {
  local away log
  away=$(mktemp -d)
  log=build/main-job.log
  (cd "$away" && "$root/run.sh") > "$log" 2>&1
  local rc=$?
  rm -rf "$away"
  if [ $rc -ne 0 ]; then
    tail -n 40 "$log"
    echo "run.sh ended with $rc (all it printed: $log)"
    return 1
  fi
  /usr/bin/python3 tests/main/check_main_job.py build/bin/examples "$log"
}
stage_ctest() { (cd build && ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"); }

# Sanitizer runs take a core and up to about 1.5 GB each.
shard_count() {
  local cores mem_kb by_mem
  cores=$(nproc)
  mem_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || true)
  by_mem=$(( ${mem_kb:-0} * 2 / (3 * 1024 * 1024) ))
  [ "$by_mem" -lt 1 ] && by_mem=1
  if [ "$by_mem" -lt "$cores" ]; then echo "$by_mem"; else echo "$cores"; fi
}
# sharded VAR=VALUE... -- PROGRAM FILTER: the program's cases in parallel shards (GoogleTest's own
# sharding), each with the variables given; the log of a failed shard is printed.
sharded() {
  local vars=()
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  local program=$1 filter=$2 shards logs i rc=0
  shards=$(shard_count)
  logs=$(mktemp -d)
  local pids=()
  for ((i = 0; i < shards; i++)); do
    env "${vars[@]}" GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$i" "$program" --gtest_filter="$filter" \
      > "$logs/$i.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      rc=1
      echo "-- ${program##*/} --gtest_filter='$filter', shard $i of $shards, failed:"
      tail -n 80 "$logs/$i.log"
    fi
  done
  rm -rf "$logs"
  return $rc
}

build_sanitized() {
  CC=clang CXX=clang++ BUILD_DIR=build-fuzz CMAKE_ARGS=-DQUARNEL_FUZZ=ON ./setup.sh fuzz components_stream_tests \
    platform_tests editor_tests sequencer_tests components_io_tests components_maths_tests plugin_tests ruby_tests \
    quarnel-host vst3_64 qn-demo
}
stage_asan() {
  local b=build-fuzz/bin lsan="LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp" ok=0
  build_sanitized || return 1
  # Ruby's threads end on alternate signal stacks of its own, which the sanitizer must leave alone.
  local ruby=detect_leaks=0:use_sigaltstack=0:detect_stack_use_after_return=1
  sharded ASAN_OPTIONS=$ruby -- $b/components_stream_tests '*' || ok=1
  sharded ASAN_OPTIONS=$ruby -- $b/ruby_tests '*' || ok=1
  sharded ASAN_OPTIONS=detect_leaks=1 -- $b/components_stream_tests '*Pitch*' || ok=1
  sharded ASAN_OPTIONS=detect_leaks=1 -- $b/platform_tests \
    'GdiplusCodec*:GdiplusBitmap*:GdiplusImageBrush*:CoverageRaster*:Archive*' || ok=1
  sharded ASAN_OPTIONS=detect_leaks=1 "$lsan" -- $b/editor_tests \
    'Undo*:AutoRecovery*:SchematicDrop*:-UndoLinkActionsTest.AScriptComponent*' || ok=1
  # The script component's case starts the interpreter, whose state Ruby never frees: Ruby's options.
  sharded ASAN_OPTIONS=$ruby -- $b/editor_tests 'UndoLinkActionsTest.AScriptComponent*' || ok=1
  sharded ASAN_OPTIONS=detect_leaks=1 "$lsan" -- $b/sequencer_tests \
    'MidiFile*:MidiBuffer*:Sfz*:WaveFileReader*:Mp3FileReader*' || ok=1
  sharded ASAN_OPTIONS=detect_leaks=1 -- $b/components_io_tests 'SocketCommTest.*' || ok=1
  sharded ASAN_OPTIONS=detect_leaks=1 -- $b/components_maths_tests 'StringFormat*:*Rule*' || ok=1
  sharded ASAN_OPTIONS=detect_leaks=1 "$lsan" -- $b/plugin_tests 'Vst3PluginInstanceTest.PanelSides*' || ok=1
  # The validator's own heap check finds a leak per block; the leak checker would end that run
  # with a code of its own. The plug-ins carry the interpreter.
  sharded ASAN_OPTIONS=$ruby -- $b/plugin_tests 'Vst3HostProgramTest.Validate*' || ok=1
  return $ok
}
stage_tsan() {
  local b=build-tsan/bin t="TSAN_OPTIONS=halt_on_error=1 exitcode=66" ok=0
  BUILD_DIR=build-tsan CMAKE_ARGS=-DQUARNEL_TSAN=ON ./setup.sh plugin_tests components_stream_tests platform_tests \
    components_gui_tests sequencer_tests editor_tests quarnel-host vst3_64 qn-demo || return 1
  sharded "$t" -- $b/plugin_tests 'Vst3PresetStateTest.*:Vst3PresetParametersTest.*' || ok=1
  # qn-demo draws text while it exports; the host and the plug-ins it loads inherit the options.
  sharded "$t suppressions=$PWD/tests/tsan.supp" -- $b/plugin_tests 'Vst3HostProgramTest.Validate*' || ok=1
  sharded "$t" -- $b/components_stream_tests 'BiquadResponseThreads.*' || ok=1
  sharded "$t" -- $b/platform_tests 'GdiplusTextTest.ThreadsDrawingTextGetTheSamePixels' || ok=1
  sharded "$t" -- $b/components_gui_tests 'RedrawComponentsTest.*' || ok=1
  # Text drawing in the view reaches pango, fontconfig and glib, which are not instrumented.
  sharded "$t suppressions=$PWD/tests/tsan.supp" -- $b/sequencer_tests \
    'WaveClipTest.BlocksThatFindTheLockHeldLoseNoRecordedFrame:SeqTrack.ValuesGiven*' || ok=1
  sharded "$t suppressions=$PWD/tests/tsan.supp" -- $b/editor_tests 'SeqViewWndTest.*' || ok=1
  return $ok
}

fuzz_runs=${FUZZ_RUNS:-200}
fuzz_one() {
  local target=$1 name=${1##*/fuzz_} corpus found=()
  mkdir -p "build-fuzz/seeds/$name"
  # Inputs that once showed a fault run with the seeds.
  [ -d "tests/fixtures/fuzz/$name" ] && found=("tests/fixtures/fuzz/$name")
  corpus=$(mktemp -d)
  if ! "$target" -runs="$fuzz_runs" -seed=1 -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
      -artifact_prefix="build-fuzz/crash-$name-" "$corpus" "build-fuzz/seeds/$name" "${found[@]}" \
      > "build-fuzz/smoke-$name.log" 2>&1; then
    echo "fuzz_$name failed: build-fuzz/smoke-$name.log"
    rm -rf "$corpus"
    return 1
  fi
  rm -rf "$corpus"
}
# The targets run side by side, as many at once as there are shards.
stage_fuzz() {
  build_sanitized || return 1
  export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"
  rm -rf build-fuzz/seeds
  build-fuzz/bin/fuzz_seeds build-fuzz/seeds || return 1
  local target max fails failed=0
  max=$(shard_count)
  fails=$(mktemp -d)
  for target in build-fuzz/bin/fuzz_*; do
    [ "${target##*/}" = fuzz_seeds ] && continue
    while [ "$(jobs -rp | wc -l)" -ge "$max" ]; do wait -n; done
    { fuzz_one "$target" || touch "$fails/${target##*/}"; } &
  done
  wait
  [ -z "$(ls -A "$fails")" ] || failed=1
  rm -rf "$fails"
  local slow name
  for target in build-fuzz/bin/fuzz_*; do
    name=${target##*/fuzz_}
    slow=("build-fuzz/seeds/slow/$name"/*)
    if [ -e "${slow[0]}" ] && ! "$target" -timeout=10 -detect_leaks=0 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
        "${slow[@]}" > "build-fuzz/slow-$name.log" 2>&1; then
      echo "fuzz_$name too slow or failed on its slow seeds: build-fuzz/slow-$name.log"
      failed=1
    fi
  done
  return $failed
}

run_stage build stage_build
run_stage main stage_main
run_stage ctest stage_ctest "$@"
run_stage asan stage_asan
run_stage tsan stage_tsan
run_stage fuzz stage_fuzz

failed=0
echo "== test.sh: summary"
for i in "${!names[@]}"; do
  printf '  %-8s %s\n' "${names[$i]}" "${results[$i]}"
  [ "${results[$i]}" = passed ] || failed=1
done
exit $failed
