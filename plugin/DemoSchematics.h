#pragma once
// The demo schematics of the main job, made of the system modules: the tone demo (a repeating tone
// sequence through the tremolo, mixed into the host's stereo input and played by the stereo output,
// with knobs for its gain and depth on its front panel) and the poly synthesizer played by MIDI
// notes, whose front panel holds four knobs and a wave switch bound to its host parameters. Tones
// and times follow the engine's sample rate. Main thread, with the module seams installed.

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
