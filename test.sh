#!/usr/bin/env bash
# Builds everything (through setup.sh) and runs every stage, each one even when one before failed:
#   build   ./setup.sh: packages (with those only the tests need), configure, build of all targets
#   ctest   every test suite with CTest (arguments to test.sh go to ctest, e.g. -R FontSpec)
#   asan    the stream components' and the scripts' suites under AddressSanitizer and
#           UndefinedBehaviorSanitizer (cells and blocks that running code reads are freed only when
#           their last user goes; script calls past their caller's wait touch no dead stack frame;
#           the sanitizer keeps off alternate signal stacks, since the interpreter's thread ends on
#           one of Ruby's own allocation, which it would fail to unmap), the
#           image decoders and archive readers on broken and oversized data, our own anti-aliased
#           coverage on bad and far-off points, and the editor's undo
#           and redo (deleted and refused items are freed, none twice)
#   tsan    the plug-in's state and parameter paths, the response-curve pull, text drawn on two
#           threads and front-panel redraw requests against the tick under ThreadSanitizer (a state
#           read, a pull or a redraw trigger while another thread renders or ticks)
#   fuzz    every loader's fuzz target (clang, libFuzzer, ASan, UBSan; build-fuzz/) for a few hundred
#           runs over the seeds fuzz_seeds writes: a smoke run of seconds, not a search
# Prints each stage's result and ends non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")"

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
stage_ctest() { (cd build && ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"); }
stage_asan() {
  BUILD_DIR=build-asan CMAKE_ARGS=-DQUARNEL_SANITIZE=ON ./setup.sh components_stream_tests platform_tests \
    editor_tests ruby_tests &&
    ASAN_OPTIONS=detect_leaks=0:use_sigaltstack=0:detect_stack_use_after_return=1 build-asan/bin/components_stream_tests &&
    ASAN_OPTIONS=detect_leaks=0:use_sigaltstack=0:detect_stack_use_after_return=1 build-asan/bin/ruby_tests &&
    ASAN_OPTIONS=detect_leaks=1 build-asan/bin/components_stream_tests --gtest_filter='*Pitch*' &&
    ASAN_OPTIONS=detect_leaks=1 build-asan/bin/platform_tests \
      --gtest_filter='GdiplusCodec*:GdiplusBitmap*:GdiplusImageBrush*:CoverageRaster*:Archive*' &&
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp" build-asan/bin/editor_tests \
      --gtest_filter='Undo*:AutoRecovery*:SchematicDrop*:-UndoLinkActionsTest.AScriptComponent*'
}
stage_tsan() {
  BUILD_DIR=build-tsan CMAKE_ARGS=-DQUARNEL_TSAN=ON ./setup.sh plugin_tests components_stream_tests platform_tests \
    components_gui_tests &&
    TSAN_OPTIONS="halt_on_error=1 exitcode=66" build-tsan/bin/plugin_tests \
      --gtest_filter='Vst3PresetStateTest.*:Vst3PresetParametersTest.*' &&
    TSAN_OPTIONS="halt_on_error=1 exitcode=66" build-tsan/bin/components_stream_tests \
      --gtest_filter='BiquadResponseThreads.*' &&
    TSAN_OPTIONS="halt_on_error=1 exitcode=66" build-tsan/bin/platform_tests \
      --gtest_filter='GdiplusTextTest.ThreadsDrawingTextGetTheSamePixels' &&
    TSAN_OPTIONS="halt_on_error=1 exitcode=66" build-tsan/bin/components_gui_tests \
      --gtest_filter='RedrawComponentsTest.*'
}

fuzz_runs=${FUZZ_RUNS:-200}
stage_fuzz() {
  CC=clang CXX=clang++ BUILD_DIR=build-fuzz CMAKE_ARGS=-DQUARNEL_FUZZ=ON ./setup.sh fuzz || return 1
  export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"
  rm -rf build-fuzz/seeds
  build-fuzz/bin/fuzz_seeds build-fuzz/seeds || return 1
  local failed=0 target name corpus
  for target in build-fuzz/bin/fuzz_*; do
    name=${target##*/fuzz_}
    [ "$name" = seeds ] && continue
    mkdir -p "build-fuzz/seeds/$name"
    corpus=$(mktemp -d)
    if ! "$target" -runs="$fuzz_runs" -seed=1 -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
        -artifact_prefix="build-fuzz/crash-$name-" "$corpus" "build-fuzz/seeds/$name" > "build-fuzz/smoke-$name.log" 2>&1; then
      echo "fuzz_$name failed: build-fuzz/smoke-$name.log"
      failed=1
    fi
    rm -rf "$corpus"
  done
  return $failed
}

run_stage build stage_build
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
