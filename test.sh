#!/usr/bin/env bash
# Builds (through setup.sh) and runs every test suite with CTest.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
