#!/usr/bin/env bash
# Installs what is missing (Debian packages only), then configures and builds incrementally.
#   ./setup.sh              everything: libraries, programs, tests and benchmarks
#   ./setup.sh TARGET...    only those targets (and what they need)
#   ./setup.sh --packages   prints the package list and does nothing else
# TEST_PACKAGES=1 (set by test.sh) also installs what only the tests need: a real VST 3 host, a window
# manager and a grabber of the X screen.
# BUILD_DIR (default build), BUILD_TYPE and CMAKE_ARGS apply when a build folder is first configured.
# The job count follows the cores and the free memory (a compile job takes up to about 2 GB);
# JOBS=N overrides it.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  ruby-dev ca-certificates libboost-dev libcurl4-openssl-dev portaudio19-dev libasound2-dev
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libzip-dev libmpg123-dev libsndfile1-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev libfontconfig-dev libx11-dev libxext-dev libxfixes-dev libsdl2-dev xdotool fonts-dejavu-core fonts-liberation2 xvfb dbus-daemon binutils python3 python3-numpy python3-scipy python3-pil
  clang libclang-rt-14-dev
)
# Only the tests need these (a large set: Ardour brings about 170 packages), so ./run.sh skips them.
# sox, lame, ffmpeg and mido make the media files other programs write for the readers' tests;
# openbox and ImageMagick's import drive and picture the editor on a private X display.
test_packages=(ardour sox lame ffmpeg python3-mido openbox imagemagick)
if [ -n "${TEST_PACKAGES:-}" ]; then
  packages+=("${test_packages[@]}")
fi

if [ "${1:-}" = "--packages" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Parallel compile jobs: the cores, but no more than the available memory holds at 2 GB a job.
build_jobs() {
  if [ -n "${JOBS:-}" ]; then
    echo "$JOBS"
    return
  fi
  local cores mem_kb by_mem
  cores=$(nproc)
  mem_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || true)
  by_mem=$(( ${mem_kb:-0} / (2 * 1024 * 1024) ))
  if [ "$by_mem" -lt 1 ]; then by_mem=1; fi
  if [ "$by_mem" -lt "$cores" ]; then echo "$by_mem"; else echo "$cores"; fi
}
if [ -n "${JOBS:-}" ] && ! [[ "$JOBS" =~ ^[1-9][0-9]*$ ]]; then
  echo "setup: JOBS must be a positive whole number, not '$JOBS'" >&2
  exit 64
fi

build_dir=${BUILD_DIR:-build}
build_type=${BUILD_TYPE:-RelWithDebInfo}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" ${CMAKE_ARGS:-}
fi
jobs=$(build_jobs)
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
else
  cmake --build "$build_dir" -j "$jobs"
fi
