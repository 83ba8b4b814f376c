#pragma once
// The system modules the toolbox lists from the application's "Modules/System" folder, built with
// our own components: panel controls (knob, slider, switch, button, selector, LED, meter, scope,
// keyboard), sound parts (envelope, poly voice, tremolo) and the stereo output. A program of ours
// saves them there at build time; the demos are made of the same modules. Main thread, with the
// module seams installed.
//
// Controls find their parent's panel and preset manager over wireless links of the empty name:
// a parent shares its panel's View and its manager with ShareWithInnerModules, and every
// control's preset then is a host parameter of the schematic.

#include <string>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "plugin/ModuleKit.h"

class CInst;
class CInstCustom;

// What a control shows and sets: its label (also the host parameter's name), its range and where
// in the range it starts (0 to 1).
struct SControlDefaults {
    const char* pszLabel;
    float min = 0.0f;
    float max = 1.0f;
    float value = 0.5f;
};

struct SSystemModule {
    const char* pszName;   // the toolbox name and the file name
    const char* pszHelp;
    std::vector<const char*> tags;
    // Builds the module's parts into an empty module; empty when built, else what failed.
    std::string (*pfnBuild)(CInstCustom* pModule);
};

const std::vector<SSystemModule>& GetSystemModules();
const SSystemModule* FindSystemModule(const char* pszName);

// A new module inside pParent built as the system module of that name, with its help text; null
// (and failure says why) when it cannot be made.
CInstCustom* AddSystemModule(CInstCustom* pParent, const char* pszName, SAt at, std::string& failure);
// The same for the controls, with a label, range and start value of their own.
CInstCustom* AddKnobModule(CInstCustom* pParent, const SControlDefaults& defaults, SAt at, std::string& failure);
CInstCustom* AddSwitchModule(CInstCustom* pParent, const SControlDefaults& defaults, SAt at, std::string& failure);

// Places a module's front panel at a point of its parent's panel (grid units).
void PlacePanel(CInstCustom* pModule, const Gdiplus::PointF& at);
// A sender of the empty name that hands output 0 of pSource (a panel's View, a preset manager's
// presets) to the controls inside pParent.
bool ShareWithInnerModules(CInstCustom* pParent, CInst* pSource, SAt at);

// The knob's panel and where on it the disc lies; the switch's panel and its slot.
constexpr float kKnobPanelWidth = 9.0f, kControlPanelHeight = 15.0f;
constexpr float kSwitchPanelWidth = 5.0f;
Gdiplus::RectF KnobDiscRect();
Gdiplus::RectF SwitchSlotRect();

// The tags the toolbox's filter offers for the system modules.
constexpr const char* kTagControls = "Controls";
constexpr const char* kTagDisplays = "Displays";
constexpr const char* kTagSynthesis = "Synthesis";
constexpr const char* kTagEffects = "Effects";
constexpr const char* kTagAudioOut = "Audio Output";
constexpr const char* kTagMidi = "MIDI";
