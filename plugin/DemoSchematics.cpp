#include "plugin/DemoSchematics.h"

#include <string>
#include <utility>

#include "components/stream/StreamCode.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstSymbol.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/SymbolTable.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/ModuleKit.h"
#include "plugin/SystemModules.h"

namespace {

// Four notes of a quarter second each, 330, 440, 495 and 660 Hz, at the engine's sample rate. Each
// note rises from silence over its first 3 ms and fades back to silence by its end, so that no
// note starts or stops with a click.
const char kToneText[] =
    "streamin rate; streamout tone;\r\n"
    "float n = 0; float k = 0; float ph = 0; float hz = 0; float len = 0; float rise = 0;\r\n"
    "len = rate * 0.25;\r\n"
    "n = n + 1;\r\n"
    "k = (n > len) ? ((k > 2.5) ? 0 : k + 1) : k;\r\n"
    "n = (n > len) ? 0 : n;\r\n"
    "hz = (k < 0.5) ? 330 : ((k < 1.5) ? 440 : ((k < 2.5) ? 495 : 660));\r\n"
    "ph = ph + hz / rate;\r\n"
    "ph = (ph > 1) ? ph - 1 : ph;\r\n"
    "rise = (n < rate * 0.003) ? n / (rate * 0.003) : 1;\r\n"
    "tone = sin1(ph) * rise * (1 - n / len);\r\n";

// The tone mixed into each channel of the host's input, which passes unchanged.
const char kMixText[] =
    "streamin x; streamin left; streamin right; streamout outl; streamout outr;\r\n"
    "outl = x + left;\r\n"
    "outr = x + right;\r\n";

// The voices' sum at the volume knob (squared, so that its travel sounds even) to both channels.
const char kVolumeText[] = "streamin x; streamin volume; streamout outl; streamout outr;\r\n"
                           "outl = x * volume * volume;\r\n"
                           "outr = outl;\r\n";

constexpr WORD kPresetManagerTypeId = 190, kBackgroundColourTypeId = 1055, kSampleRateTypeId = 472;

// The knobs of a panel, in the order the host numbers their parameters.
const SControlDefaults kSynthKnobs[] = {{"Cutoff", 0, 1, 0.6f}, {"Resonance", 0, 1, 0.3f}, {"Release", 0, 1, 0.25f},
                                    {"Volume", 0, 1, 0.8f}};
const SControlDefaults kToneKnobs[] = {{"Gain", 0, 1, 0.5f}, {"Tremolo Depth", 0, 1, 0.5f}};

// The root's front panel over a dark background, its View and its preset manager shared with the
// controls inside; null when it cannot be made.
CInst* AddRootPanel(CInstCustom* pModule, float width)
{
    auto* pGui = static_cast<CInstModuleGui*>(AddInst(pModule, kFrontPanelGuiTypeId, {{4, 90}}));
    CInst* pManager = AddInst(pModule, kPresetManagerTypeId, {{4, 100}});
    CInst* pBackground = AddInst(pModule, kBackgroundColourTypeId, {{20, 90}});
    if (!pGui || !pManager || !pBackground || !ShareWithInnerModules(pModule, pGui, {{20, 94}}) ||
        !ShareWithInnerModules(pModule, pManager, {{20, 100}}))
        return nullptr;
    pGui->SetSize(Gdiplus::SizeF(width, kSynthPanelHeight));
    pGui->SetPanelRect(Gdiplus::RectF(0, 0, width, kSynthPanelHeight), true);
    pModule->SetCurrentGui(pGui);
    CMemFile colour;
    {
        CArchive ar(&colour, CArchive::store);
        ar << static_cast<BYTE>(0x30) << static_cast<BYTE>(0x36) << static_cast<BYTE>(0x3C);
    }
    colour.SeekToBegin();
    CArchive ar(&colour, CArchive::load);
    pBackground->LoadData(ar, 171);
    return pGui;
}

// Knob n of the panel, its disc at SynthKnobRect(n); null (and failure set) when it cannot be made.
CInstCustom* AddPanelKnob(CInstCustom* pModule, const SControlDefaults& defaults, int n, std::string& failure)
{
    CInstCustom* pKnob = AddKnobModule(pModule, defaults, {{30 + 14 * static_cast<float>(n), 60}}, failure);
    if (pKnob) {
        const Gdiplus::RectF at = SynthKnobRect(n), disc = KnobDiscRect();
        PlacePanel(pKnob, Gdiplus::PointF(at.X - disc.X, at.Y - disc.Y));
    }
    return pKnob;
}

// The module's outputs, one per channel of the stereo output module.
bool AddStereoOutput(CInstCustom* pModule, CInst* pSource, int firstOutput, SAt at, std::string& failure)
{
    CInstCustom* pOutput = AddSystemModule(pModule, "Stereo Output", at, failure);
    if (!pOutput)
        return false;
    for (int channel = 0; channel < 2; ++channel) {
        // Channel 0 above channel 1: module connectors are numbered by their inner places.
        const SAt outAt{{at.xy[0] + 14, at.xy[1] + 4 * static_cast<float>(channel)}};
        if (!Link(pModule, pSource, firstOutput + channel, pOutput, channel) ||
            !AddModuleOutput(pModule, "", pOutput, channel, outAt)) {
            failure = "the module's outputs could not be made";
            return false;
        }
    }
    return true;
}

} // namespace

void EnsureModuleIoSymbols()
{
    if (!GetInstSymbol(kAllOutTypeId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kAllOutTypeId);
        p->SetFaceRect(Gdiplus::RectF(0, 0, 8, 2));
        p->AddInput(1, kConnectorTemplate, "", "");
    }
    if (!GetInstSymbol(kAllInTypeId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kAllInTypeId);
        p->SetFaceRect(Gdiplus::RectF(0, 0, 8, 2));
        p->AddOutput(1, kConnectorTemplate, "", "");
    }
}

// The poly synthesizer: the module's MIDI input to the poly voice, its sum at the volume to the
// module's two outputs; four knobs and the wave switch are host parameters, and the front panel
// shows them.
std::string BuildSynthDemo(CInstCustom* pModule)
{
    std::string failure;
    CInst* pMidi = AddInst(pModule, kAllInTypeId, {{2, 30}});
    CInstCustom* pVoice = AddSystemModule(pModule, "Poly Synth Voice", {{12, 30}}, failure);
    CInstStreamCode* pVolume = AddCode(pModule, kVolumeText, {{40, 30}});
    if (!pMidi || !pVoice || !pVolume)
        return failure.empty() ? "a part of the synthesizer was not made (or its code did not compile)" : failure;
    if (!Link(pModule, pMidi, 0, pVoice, 0) || !Link(pModule, pVoice, 0, pVolume, 0))
        return "the voice could not be linked";
    // The plug-in's outputs only: a program made of it opens no sound device.
    for (int channel = 0; channel < 2; ++channel)
        if (!AddModuleOutput(pModule, "", pVolume, 1 + channel, {{64, 30.0f + 4 * static_cast<float>(channel)}}))
            return "the module's outputs could not be made";
    if (pModule->GetInputCount() != 1 || pModule->GetInput(0)->GetType() != kConnectorMidi)
        return "the module has no MIDI input";
    if (!AddRootPanel(pModule, kSynthPanelWidth))
        return "no front panel";
    // Cutoff, resonance and release are the voice's inputs 1 to 3, the volume the volume code's 1.
    const std::pair<CInst*, int> targets[] = {{pVoice, 1}, {pVoice, 2}, {pVoice, 3}, {pVolume, 1}};
    for (int n = 0; n < kSynthKnobCount; ++n) {
        CInstCustom* pKnob = AddPanelKnob(pModule, kSynthKnobs[n], n, failure);
        if (!pKnob)
            return failure;
        if (!Link(pModule, pKnob, 0, targets[n].first, targets[n].second))
            return std::string("the knob ") + kSynthKnobs[n].pszLabel + " could not be linked";
    }
    CInstCustom* pWave = AddSwitchModule(pModule, SControlDefaults{"Square", 0, 1, 0}, {{86, 60}}, failure);
    if (!pWave)
        return failure;
    const Gdiplus::RectF at = SynthSwitchRect(), slot = SwitchSlotRect();
    PlacePanel(pWave, Gdiplus::PointF(at.X - slot.X, at.Y - slot.Y));
    if (!Link(pModule, pWave, 0, pVoice, 4))
        return "the wave switch could not be linked";
    pModule->RelinkWirelessOuts();
    return "";
}

// The tone demo: the tones through the tremolo module, mixed into the host's input and played by
// the stereo output module, with the gain and tremolo depth knobs on its panel.
std::string BuildToneDemo(CInstCustom* pModule)
{
    std::string failure;
    CInstStreamCode* pTone = AddCode(pModule, kToneText, {{4, 4}});
    CInstCustom* pTremolo = AddSystemModule(pModule, "Tremolo", {{32, 4}}, failure);
    CInstStreamCode* pMix = AddCode(pModule, kMixText, {{46, 4}});
    if (!pTremolo)
        return failure;
    if (!pTone || !pMix || pMix->GetInputCount() < 3 || pMix->GetOutputCount() < 3)
        return "a code component did not compile";
    if (!Link(pModule, AddInst(pModule, kSampleRateTypeId, {{4, 26}}), 0, pTone, 0) ||
        !Link(pModule, pTone, 1, pTremolo, 0) || !Link(pModule, pTremolo, 0, pMix, 0))
        return "the tone could not be linked";
    for (int channel = 0; channel < 2; ++channel) {
        const SAt inAt{{44, 26.0f + 4 * static_cast<float>(channel)}};
        CInst* pIn = AddInst(pModule, kAllInTypeId, inAt);
        if (!Link(pModule, pIn, 0, pMix, 1 + channel))
            return "the module's inputs could not be made";
    }
    if (!AddStereoOutput(pModule, pMix, 1, {{72, 4}}, failure))
        return failure;
    if (!AddRootPanel(pModule, kTonePanelWidth))
        return "no front panel";
    // Half depth and half gain: the tremolo swings between 0.25 and 0.5 of the tone. The gain is
    // the tremolo's input 2, the depth its input 1.
    for (int n = 0; n < 2; ++n) {
        CInstCustom* pKnob = AddPanelKnob(pModule, kToneKnobs[n], n, failure);
        if (!pKnob)
            return failure;
        if (!Link(pModule, pKnob, 0, pTremolo, 2 - n))
            return std::string("the knob ") + kToneKnobs[n].pszLabel + " could not be linked";
    }
    pModule->RelinkWirelessOuts();
    return "";
}

Gdiplus::RectF SynthKnobRect(int n) { return Gdiplus::RectF(3.0f + 11.0f * static_cast<float>(n), 4.0f, 8.0f, 8.0f); }
Gdiplus::RectF SynthSwitchRect() { return Gdiplus::RectF(46.0f, 4.0f, 3.0f, 8.0f); }
