#!/bin/sh
# What the demo plug-in costs a host before it does anything: the shared objects mapped once a
# program linked with nothing of ours has opened it and called its entry points, and the peak
# resident memory of quarnel-host rendering it for a second. usage: bench/demo-start-up.sh [BUILD_DIR]
set -eu
build=${1:-build}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bundle=$("$bin/qn-demo" "$work/examples")
name=$(basename "$bundle" .vst3)
objects=$("$bin/mapped-object-count" "$bundle/Contents/x86_64-linux/$name.so" | head -1)
peak=$(python3 - "$bin/quarnel-host" "$bundle" "$work/demo.wav" <<'PY'
import resource, subprocess, sys
subprocess.run([sys.argv[1], sys.argv[2], "--seconds", "1", "--out", sys.argv[3]], check=True,
               stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
)
echo "shared objects mapped: $objects"
echo "peak resident memory of the render: $(awk "BEGIN { printf \"%.1f\", $peak / 1024 }") MB"
