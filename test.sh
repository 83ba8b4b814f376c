#!/usr/bin/env bash
# Builds (through setup.sh) and runs every test suite with CTest, then the plug-in's state and
# parameter paths and the response-curve pull once more under ThreadSanitizer (a state read or a
# pull while another thread renders).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
(cd build && ctest --output-on-failure -j "$(nproc)" "$@")

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_TSAN=ON > /dev/null
cmake --build build-tsan --target plugin_tests components_stream_tests
TSAN_OPTIONS="halt_on_error=1 exitcode=66" build-tsan/bin/plugin_tests \
    --gtest_filter='Vst3PresetStateTest.*:Vst3PresetParametersTest.*'
TSAN_OPTIONS="halt_on_error=1 exitcode=66" build-tsan/bin/components_stream_tests \
    --gtest_filter='BiquadResponseThreads.*'
