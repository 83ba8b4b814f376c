#!/usr/bin/env bash
# The main job: set up and build, make the demo plug-in with our own code, render four seconds of it.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<TXT
usage: ./run.sh            set up, build, export the demo plug-in and render it to demo.wav
       ./run.sh --help     this text

The demo is made by build/bin/qn-demo (a stereo module of DSP code components: a repeating tone
sequence through a tremolo and a gain), exported into build/bin/examples/, and rendered offline by
build/bin/quarnel-host. qn-demo --synth makes the poly synthesizer (Quarnel Synth.vst3, synth.qnm),
which the host plays a phrase of MIDI notes (synth.wav) and whose front panel of knobs it pictures
(synth-panel.png). The demo schematic is saved as build/bin/examples/demo.qnm; the editor
build/bin/quarnel exports it as a program (demo-program), which runs headless for four seconds
(demo-program.wav and .png), and pictures it (editor.png). To render another plug-in file, or to
feed an input WAV file through one:

  build/bin/quarnel-host PLUGIN.vst3 --info
  build/bin/quarnel-host PLUGIN.vst3 --seconds 4 --out out.wav
  build/bin/quarnel-host PLUGIN.vst3 --in input.wav --out out.wav [--rate 48000] [--block 512]
  build/bin/quarnel-host PLUGIN.vst3 --note 0:60:0.8:22050 --param 0:ID:VALUE --out out.wav

The editor on a display, and an exported program:

  build/bin/quarnel [FILE.qnm]
  build/bin/quarnel FILE.qnm --headless --export-exe PROGRAM --screenshot editor.png
  PROGRAM [--headless --seconds N --wav OUT.wav --screenshot OUT.png]
TXT
}

if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  usage
  exit 0
fi

# Only what this job runs; ./test.sh builds the tests and benchmarks.
./setup.sh qn-demo quarnel-host vst3_64 exe_64 quarnel-editor system-modules
bin="$PWD/build/bin"
examples=$bin/examples
plugin=$("$bin/qn-demo" "$examples")
echo "exported the demo schematic as: $plugin"
"$bin/quarnel-host" "$plugin" --info
"$bin/quarnel-host" "$plugin" --seconds 4 --out "$examples/demo.wav"
echo "rendered four seconds to: $examples/demo.wav"
# The poly synthesizer, played a short phrase: four notes one after another, then the four as a chord.
synth=$("$bin/qn-demo" --synth "$examples")
phrase=()
for i in 0 1 2 3; do
  pitch=$((60 + (i == 1 ? 4 : 0) + (i == 2 ? 7 : 0) + (i == 3 ? 12 : 0)))
  phrase+=(--note "$((i * 11025)):$pitch:0.8:20000" --note "66150:$pitch:0.7:66150")
done
"$bin/quarnel-host" "$synth" --seconds 4 "${phrase[@]}" --out "$examples/synth.wav" --editor "$examples/synth-panel.png"
echo "the synthesizer played a phrase to: $examples/synth.wav (its panel: $examples/synth-panel.png)"
# The same schematic in the editor: exported as a program, which then plays headless.
"$bin/quarnel" "$examples/demo.qnm" --headless --export-exe "$examples/demo-program" --screenshot "$examples/editor.png"
echo "the editor exported $examples/demo.qnm as the program $examples/demo-program and pictured it: $examples/editor.png"
"$examples/demo-program" --headless --seconds 4 --wav "$examples/demo-program.wav" --screenshot "$examples/demo-program.png"
echo "the program played four seconds to: $examples/demo-program.wav (its panel: $examples/demo-program.png)"
echo "Run all tests with ./test.sh; ./run.sh --help shows how to render other files."
