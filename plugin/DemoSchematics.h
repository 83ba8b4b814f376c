#pragma once
// The demo schematics of the main job, built with our own code: the tone demo (a repeating tone
// sequence through a tremolo and a gain, mixed into the host's stereo input, and played by a device
// output as well, with knobs for both on its front panel) and the poly synthesizer played by MIDI notes, whose front panel holds four knobs
// and a wave switch bound to its host parameters. Main thread, with the module seams installed.

#include <string>

#include "platform/gdiplus/GdiplusTypes.h"

class CInstCustom;

// Gives the module input and output components their one connector; the catalogue has no face
// for them.
void EnsureModuleIoSymbols();

// Each builds into pModule, the root of a fresh schematic: empty when built, else what failed.
std::string BuildToneDemo(CInstCustom* pModule);
std::string BuildSynthDemo(CInstCustom* pModule);

// The synthesizer's panel in grid units: its size, and where knob n (cutoff, resonance, release,
// volume) and the wave switch lie on it.
constexpr float kSynthPanelWidth = 54.0f, kSynthPanelHeight = 16.0f;
// The tone demo's panel is as high and holds two knobs (gain, tremolo depth) at the first two places.
constexpr float kTonePanelWidth = 26.0f;
constexpr int kSynthKnobCount = 4;
Gdiplus::RectF SynthKnobRect(int n);
Gdiplus::RectF SynthSwitchRect();
