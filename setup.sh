#!/usr/bin/env bash
# Installs what is missing (Debian packages only), then configures and builds incrementally.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  ruby-dev libboost-dev libcurl4-openssl-dev portaudio19-dev libasound2-dev
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libzip-dev libmpg123-dev libsndfile1-dev
  libpng-dev libfontconfig-dev libsdl2-dev fonts-dejavu-core xvfb binutils python3 python3-numpy python3-scipy
)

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

build_type=${BUILD_TYPE:-RelWithDebInfo}
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" ${CMAKE_ARGS:-}
fi
cmake --build build -j "$(nproc)"
