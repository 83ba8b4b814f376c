#!/usr/bin/env bash
# The main job. Until the plug-in programs exist it builds and tells what there is to run.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
bin=build/bin
cat <<TXT
Built into $bin/:
  quarnel        the editor application (run mode 0)          -- not built yet
  exe_64.dll     the exported-program runtime (run mode 1)     -- not built yet
  vst3_64.dll    the VST 3 plug-in runtime (run mode 3)        -- not built yet
  quarnel-host   host tool: renders a plug-in file offline     -- not built yet
Test programs: $(ls $bin/*_tests 2>/dev/null | xargs -n1 basename 2>/dev/null | tr '\n' ' ')
Run all tests with ./test.sh
TXT
