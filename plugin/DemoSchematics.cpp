#include "plugin/DemoSchematics.h"

#include <cfloat>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "asm/CodeModule.h"
#include "components/gui/MouseComponents.h"
#include "components/gui/StateSnapshots.h"
#include "components/stream/StreamCode.h"
#include "components/system/PresetBase.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/SymbolTable.h"
#include "engine/DeviceStreams.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"

namespace {

// Four notes of a quarter second each at 44.1 kHz; the phase steps give 330, 440, 495 and 660 Hz.
// Each note rises from silence over its first 3 ms (132 frames) and fades back to silence by its
// end, so that no note starts or stops with a click.
const char kToneText[] =
    "streamout tone;\r\n"
    "float n = 0; float k = 0; float ph = 0; float step = 0; float rise = 0;\r\n"
    "n = n + 1;\r\n"
    "k = (n > 11025) ? ((k > 2.5) ? 0 : k + 1) : k;\r\n"
    "n = (n > 11025) ? 0 : n;\r\n"
    "step = (k < 0.5) ? 0.0074830 : ((k < 1.5) ? 0.0099773 : ((k < 2.5) ? 0.0112245 : 0.0149660));\r\n"
    "ph = ph + step;\r\n"
    "ph = (ph > 1) ? ph - 1 : ph;\r\n"
    "rise = (n < 132) ? n * 0.0075758 : 1;\r\n"
    "tone = sin1(ph) * rise * (1 - n * 0.0000907);\r\n";

// A 5 Hz tremolo of the given depth (0 none, 1 down to silence) and the output gain.
const char kTremoloText[] =
    "streamin x; streamin depth; streamin gain; streamout y;\r\n"
    "float lp = 0;\r\n"
    "lp = lp + 0.00011338;\r\n"
    "lp = (lp > 1) ? lp - 1 : lp;\r\n"
    "y = x * (1 - depth + depth * (0.5 + 0.5 * sin1(lp))) * gain;\r\n";

// The tone mixed into each channel of the host's input, which passes unchanged.
const char kMixText[] =
    "streamin x; streamin left; streamin right; streamout outl; streamout outr;\r\n"
    "outl = x + left;\r\n"
    "outr = x + right;\r\n";

// The synthesizer's voice: a band-limited saw (or, with the wave switch, a square made of two saws
// half a period apart), corrected at each wrap by a polynomial step, through a resonant state
// variable low-pass, under an envelope that rises in about 3 ms while the key is held and falls
// with the release knob after it (0.01 to 2 s). alive stays true while the envelope is heard, so
// a released voice sounds until it has faded.
const char kVoiceText[] =
    "polyin freq; polyin gate; polyin vel; polyin cutoff; polyin reso; polyin release; polyin wave;\r\n"
    "polyout out; polyboolout alive;\r\n"
    "float ph = 0; float p2 = 0; float e = 0; float dt = 0; float t = 0; float saw = 0; float half = 0; float x = 0;\r\n"
    "float f = 0; float q = 0; float low = 0; float band = 0; float high = 0; float env = 0; float rel = 0;\r\n"
    "dt = freq * 0.0000226757;\r\n"
    "e = 1 - dt;\r\n"
    "ph = ph + dt;\r\n"
    "ph = (ph >= 1) ? ph - 1 : ph;\r\n"
    "saw = ph + ph - 1;\r\n"
    "t = ph / dt;\r\n"
    "saw = (ph < dt) ? saw - (t + t - t * t - 1) : saw;\r\n"
    "t = (ph - 1) / dt;\r\n"
    "saw = (ph > e) ? saw - (t * t + t + t + 1) : saw;\r\n"
    "p2 = ph + 0.5;\r\n"
    "p2 = (p2 >= 1) ? p2 - 1 : p2;\r\n"
    "half = p2 + p2 - 1;\r\n"
    "t = p2 / dt;\r\n"
    "half = (p2 < dt) ? half - (t + t - t * t - 1) : half;\r\n"
    "t = (p2 - 1) / dt;\r\n"
    "half = (p2 > e) ? half - (t * t + t + t + 1) : half;\r\n"
    "x = (wave > 0.5) ? (saw - half) * 0.5 : saw * 0.5;\r\n"
    "f = min(exp(cutoff * 5.3) * 0.0142476, 0.7);\r\n"
    "q = 1 - reso * 0.85;\r\n"
    "low = low + f * band;\r\n"
    "high = x - low - q * band;\r\n"
    "band = band + f * high;\r\n"
    "rel = 1 - 1 / (441 + release * 88200);\r\n"
    "env = ((gate & 1) > 0.5) ? env + (1 - env) * 0.0075 : env * rel;\r\n"
    "out = low * env * (0.15 + 0.35 * vel);\r\n"
    "alive = env > 0.0003;\r\n";

// The voice through its envelope's gate, which keeps it sounding while alive.
const char kVoiceLevelText[] = "polyin x; polyin level; polyout y; y = x * level;\r\n";

// The voices' sum at the volume knob (squared, so that its travel sounds even) to both channels.
const char kVolumeText[] = "streamin x; streamin volume; streamout outl; streamout outr;\r\n"
                           "outl = x * volume * volume;\r\n"
                           "outr = outl;\r\n";

constexpr WORD kPresetManagerTypeId = 190;
constexpr WORD kPresetFloatTypeId = 189;
constexpr WORD kPresetStringTypeId = 536;

// A place on the module's grid, so that the editor shows the schematic laid out.
struct SAt {
    float xy[2];
};

CInstStreamCode* AddCode(CInstCustom* pModule, const char* pszText, SAt at)
{
    auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, pModule, at.xy));
    if (!pCode)
        return nullptr;
    pModule->GetModuleContents().AddInst(pCode);
    CMultiLineStateData state;
    state.m_text = pszText;
    pCode->SetData(&state);
    return pCode->GetCodeModule()->m_failed ? nullptr : pCode;
}

// A String preset outside the program list holding a fixed text: the name of a host parameter.
// Its record carries the text, as a saved schematic would.
CInst* AddText(CInstCustom* pModule, const char* pszText, SAt at)
{
    CInst* pText = CreateInstById(kPresetStringTypeId, pModule, at.xy);
    if (!pText)
        return nullptr;
    pModule->GetModuleContents().AddInst(pText);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << 1 << CString(pszText) << static_cast<BYTE>(0) << CString(pszText) << FLT_MAX;
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    pText->LoadData(ar, 171);
    return pText->GetOutputCount() > 0 ? pText : nullptr;
}

// A host parameter: a preset Float linked to the manager, named by a text, at a starting value.
CInstPresetBase* AddParameter(CInstCustom* pModule, CInst* pManager, const char* pszName, float value, SAt at)
{
    auto* pFloat = dynamic_cast<CInstPresetBase*>(CreateInstById(kPresetFloatTypeId, pModule, at.xy));
    if (!pFloat)
        return nullptr;
    pModule->GetModuleContents().AddInst(pFloat);
    CInst* pName = AddText(pModule, pszName, {{at.xy[0] - 12, at.xy[1]}});
    if (!pName || pFloat->GetInputCount() < 3)
        return nullptr;
    pModule->AddLink(pManager->GetOutput(0), pFloat->GetInput(0))->NotifyEnds();
    pModule->AddLink(pName->GetOutput(0), pFloat->GetInput(2))->NotifyEnds();
    pFloat->SetHostValue(0, value);
    return pFloat;
}

CInst* AddInst(CInstCustom* pModule, WORD typeId, SAt at)
{
    CInst* p = CreateInstById(typeId, pModule, at.xy);
    if (p)
        pModule->GetModuleContents().AddInst(p);
    return p;
}

bool Link(CInstCustom* pModule, CInst* pFrom, int output, CInst* pTo, int input)
{
    if (!pFrom || !pTo || output >= pFrom->GetOutputCount() || input >= pTo->GetInputCount())
        return false;
    CLink* pLink = pModule->AddLink(pFrom->GetOutput(output), pTo->GetInput(input));
    if (!pLink)
        return false;
    pLink->NotifyEnds();
    return true;
}

constexpr WORD kMidiToVoicesTypeId = 365, kVoicesTypeId = 610, kPolyToMonoTypeId = 8, kEnvelopeTypeId = 481;
constexpr WORD kPresetBoolTypeId = 462;

// The voices' outputs the voice code reads.
constexpr int kVoicesVelocity = 1, kVoicesFrequency = 2, kVoicesGate = 3;

// The synthesizer's host parameters, in the order the host numbers them.
struct SSynthParameter {
    const char* pszName;
    float value;
};
const SSynthParameter kSynthKnobs[] = {{"Cutoff", 0.6f}, {"Resonance", 0.3f}, {"Release", 0.25f}, {"Volume", 0.8f}};

constexpr WORD kFloatBoxTypeId = 11, kStringBoxTypeId = 88, kMouseAreaTypeId = 394, kDragAccuTypeId = 397;
constexpr WORD kMouseLeftDownTypeId = 634, kPointToFloatTypeId = 390, kPointFromFloatTypeId = 389;
constexpr WORD kDrawEllipseTypeId = 221, kDrawArcTypeId = 109, kDrawRectTypeId = 219, kAreaFromFloatTypeId = 54;
constexpr WORD kMultiplyTypeId = 1044, kAddTypeId = 1042, kGreaterTypeId = 1051, kBackgroundColourTypeId = 1055;
constexpr WORD kRedrawAreaTypeId = 131;

// A value box holding a fixed text: an area, a colour or pen, or a number read as the input asks.
CInst* AddBox(CInstCustom* pModule, WORD typeId, const std::string& text, SAt at)
{
    CInst* p = AddInst(pModule, typeId, at);
    if (!p || p->GetOutputCount() < 1)
        return nullptr;
    CEditStateData state(text.c_str());
    p->SetData(&state);
    return p;
}

std::string AreaText(const Gdiplus::RectF& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g,%g,%g", static_cast<double>(r.X), static_cast<double>(r.Y),
                  static_cast<double>(r.Width), static_cast<double>(r.Height));
    return text;
}

// The panel's parts lie in rows below the sound parts, one row per control, so that the schematic
// reads as it was built.
struct SRow {
    float x, y;
    SAt Next()
    {
        const SAt at{{x, y}};
        x += 20;
        return at;
    }
};
constexpr float kPanelPartsTop = 90, kPanelRowHeight = 18;
SRow PanelRow(size_t n) { return SRow{4, kPanelPartsTop + kPanelRowHeight * static_cast<float>(n)}; }

// What every control of the panel shares: the panel's view, the colours and the knob's angles.
struct SPanelParts {
    CInst* pGui;
    CInst* pKnobBrush;
    CInst* pTrackPen;
    CInst* pValuePen;
    CInst* pStart;      // 135°: the knob's travel starts at the lower left
    CInst* pTravel;     // 270°
    CInst* pStep;       // a drag upwards of ten grid units turns a knob through its travel
};

// A change of the parameter redraws the control's area.
bool Redraws(CInstCustom* pModule, const SPanelParts& parts, CInst* pRedraw, CInst* pArea, CInst* pPreset)
{
    return Link(pModule, parts.pGui, 0, pRedraw, 0) && Link(pModule, pArea, 0, pRedraw, 1) &&
           Link(pModule, pPreset, 0, pRedraw, 2);
}

// A knob: the drag in its area turns the value that the host parameter takes, and a change of the
// parameter (from the host) turns the knob. Drawn as a disc with its travel and value arcs.
bool AddKnob(CInstCustom* pModule, const SPanelParts& parts, CInstPresetBase* pPreset, const Gdiplus::RectF& r, SRow row)
{
    CInst* pArea = AddBox(pModule, kStringBoxTypeId, AreaText(r), row.Next());
    CInst* pRing = AddBox(pModule, kStringBoxTypeId, AreaText(Gdiplus::RectF(r.X + 1, r.Y + 1, r.Width - 2, r.Height - 2)), row.Next());
    CInst* pMouse = AddInst(pModule, kMouseAreaTypeId, row.Next());
    auto* pDrag = dynamic_cast<CInstMouseDragAccu*>(AddInst(pModule, kDragAccuTypeId, row.Next()));
    CInst* pToFloat = AddInst(pModule, kPointToFloatTypeId, row.Next());
    CInst* pToPoint = AddInst(pModule, kPointFromFloatTypeId, row.Next());
    CInst* pBody = AddInst(pModule, kDrawEllipseTypeId, row.Next());
    CInst* pTrack = AddInst(pModule, kDrawArcTypeId, row.Next());
    CInst* pSweep = AddInst(pModule, kMultiplyTypeId, row.Next());
    CInst* pValue = AddInst(pModule, kDrawArcTypeId, row.Next());
    CInst* pRedraw = AddInst(pModule, kRedrawAreaTypeId, row.Next());
    if (!pArea || !pRing || !pDrag)
        return false;
    pDrag->SetValue(Gdiplus::PointF(0, pPreset->GetHostValue(0)));
    CInst* pGui = parts.pGui;
    return Link(pModule, pGui, 0, pMouse, 0) && Link(pModule, pArea, 0, pMouse, 1) && Link(pModule, pMouse, 0, pDrag, 0) &&
           Link(pModule, parts.pStep, 0, pDrag, 3) && Link(pModule, pDrag, 1, pToFloat, 0) &&
           Link(pModule, pToFloat, 1, pPreset, 1) && Link(pModule, pPreset, 0, pToPoint, 1) &&
           Link(pModule, pToPoint, 0, pDrag, 4) &&
           Link(pModule, pGui, 0, pBody, 0) && Link(pModule, pArea, 0, pBody, 1) && Link(pModule, parts.pKnobBrush, 0, pBody, 2) &&
           Link(pModule, pGui, 0, pTrack, 0) && Link(pModule, pRing, 0, pTrack, 1) && Link(pModule, parts.pTrackPen, 0, pTrack, 2) &&
           Link(pModule, parts.pStart, 0, pTrack, 3) && Link(pModule, parts.pTravel, 0, pTrack, 4) &&
           Link(pModule, pPreset, 0, pSweep, 0) && Link(pModule, parts.pTravel, 0, pSweep, 1) &&
           Link(pModule, pGui, 0, pValue, 0) && Link(pModule, pRing, 0, pValue, 1) && Link(pModule, parts.pValuePen, 0, pValue, 2) &&
           Link(pModule, parts.pStart, 0, pValue, 3) && Link(pModule, pSweep, 0, pValue, 4) &&
           Redraws(pModule, parts, pRedraw, pArea, pPreset);
}

// The wave switch: a click in the lower half of its slot turns it on (square), in the upper half
// off (saw); its thumb sits in the half clicked. No click yet reads as the upper half.
bool AddSwitch(CInstCustom* pModule, const SPanelParts& parts, CInstPresetBase* pPreset, const Gdiplus::RectF& r, SRow row)
{
    CInst* pArea = AddBox(pModule, kStringBoxTypeId, AreaText(r), row.Next());
    CInst* pSlotBrush = AddBox(pModule, kStringBoxTypeId, "#20262C", row.Next());
    CInst* pThumbBrush = AddBox(pModule, kStringBoxTypeId, "#40C0FF", row.Next());
    CInst* pMiddle = AddBox(pModule, kFloatBoxTypeId, std::to_string(r.Y + r.Height / 2), row.Next());
    CInst* pDown = AddBox(pModule, kFloatBoxTypeId, std::to_string(r.Height / 2), row.Next());
    CInst* pLow = AddBox(pModule, kFloatBoxTypeId, std::to_string(r.Y + 0.5f), row.Next());
    CInst* pLeft = AddBox(pModule, kFloatBoxTypeId, std::to_string(r.X + 0.5f), row.Next());
    CInst* pWidth = AddBox(pModule, kFloatBoxTypeId, std::to_string(r.Width - 1), row.Next());
    CInst* pHeight = AddBox(pModule, kFloatBoxTypeId, std::to_string(r.Height / 2 - 1), row.Next());
    CInst* pMouse = AddInst(pModule, kMouseAreaTypeId, row.Next());
    CInst* pPress = AddInst(pModule, kMouseLeftDownTypeId, row.Next());
    CInst* pToFloat = AddInst(pModule, kPointToFloatTypeId, row.Next());
    CInst* pLower = AddInst(pModule, kGreaterTypeId, row.Next());
    CInst* pSlot = AddInst(pModule, kDrawRectTypeId, row.Next());
    CInst* pOffset = AddInst(pModule, kMultiplyTypeId, row.Next());
    CInst* pTop = AddInst(pModule, kAddTypeId, row.Next());
    CInst* pThumbArea = AddInst(pModule, kAreaFromFloatTypeId, row.Next());
    CInst* pThumb = AddInst(pModule, kDrawRectTypeId, row.Next());
    CInst* pRedraw = AddInst(pModule, kRedrawAreaTypeId, row.Next());
    if (!pArea || !pSlotBrush || !pThumbBrush || !pMiddle || !pDown || !pLow || !pLeft || !pWidth || !pHeight)
        return false;
    CInst* pGui = parts.pGui;
    return Link(pModule, pGui, 0, pMouse, 0) && Link(pModule, pArea, 0, pMouse, 1) && Link(pModule, pMouse, 0, pPress, 0) &&
           Link(pModule, pPress, 0, pToFloat, 0) && Link(pModule, pToFloat, 1, pLower, 0) &&
           Link(pModule, pMiddle, 0, pLower, 1) && Link(pModule, pLower, 0, pPreset, 1) &&
           Link(pModule, pGui, 0, pSlot, 0) && Link(pModule, pArea, 0, pSlot, 1) && Link(pModule, pSlotBrush, 0, pSlot, 2) &&
           Link(pModule, pPreset, 0, pOffset, 0) && Link(pModule, pDown, 0, pOffset, 1) &&
           Link(pModule, pOffset, 0, pTop, 0) && Link(pModule, pLow, 0, pTop, 1) &&
           Link(pModule, pLeft, 0, pThumbArea, 0) && Link(pModule, pTop, 0, pThumbArea, 1) &&
           Link(pModule, pWidth, 0, pThumbArea, 2) && Link(pModule, pHeight, 0, pThumbArea, 3) &&
           Link(pModule, pGui, 0, pThumb, 0) && Link(pModule, pThumbArea, 0, pThumb, 1) &&
           Link(pModule, pThumbBrush, 0, pThumb, 2) && Redraws(pModule, parts, pRedraw, pArea, pPreset);
}

// A front panel over a dark background: the knobs in a row at the synthesizer's knob places, and
// the wave switch when there is one.
std::string AddKnobPanel(CInstCustom* pModule, const std::vector<CInstPresetBase*>& knobs, CInstPresetBase* pSwitch,
                         float width)
{
    SRow shared = PanelRow(knobs.size() + 1);
    auto* pGui = static_cast<CInstModuleGui*>(AddInst(pModule, kFrontPanelGuiTypeId, shared.Next()));
    if (!pGui)
        return "no front panel";
    pGui->SetSize(Gdiplus::SizeF(width, kSynthPanelHeight));
    pGui->SetPanelRect(Gdiplus::RectF(0, 0, width, kSynthPanelHeight), true);
    pModule->SetCurrentGui(pGui);
    CInst* pBackground = AddInst(pModule, kBackgroundColourTypeId, shared.Next());
    if (!pBackground)
        return "no background colour";
    CMemFile colour;
    {
        CArchive ar(&colour, CArchive::store);
        ar << static_cast<BYTE>(0x30) << static_cast<BYTE>(0x36) << static_cast<BYTE>(0x3C);
    }
    colour.SeekToBegin();
    {
        CArchive ar(&colour, CArchive::load);
        pBackground->LoadData(ar, 171);
    }
    SPanelParts parts{pGui,
                      AddBox(pModule, kStringBoxTypeId, "#20262C", shared.Next()),
                      AddBox(pModule, kStringBoxTypeId, "#505A64, 1", shared.Next()),
                      AddBox(pModule, kStringBoxTypeId, "#40C0FF, 1", shared.Next()),
                      AddBox(pModule, kFloatBoxTypeId, "135", shared.Next()),
                      AddBox(pModule, kFloatBoxTypeId, "270", shared.Next()),
                      AddBox(pModule, kStringBoxTypeId, "0,-0.1", shared.Next())};
    if (!parts.pKnobBrush || !parts.pTrackPen || !parts.pValuePen || !parts.pStart || !parts.pTravel || !parts.pStep)
        return "the panel's shared values could not be made";
    for (size_t n = 0; n < knobs.size(); ++n)
        if (!AddKnob(pModule, parts, knobs[n], SynthKnobRect(static_cast<int>(n)), PanelRow(n)))
            return "knob " + std::to_string(n) + " could not be made";
    if (pSwitch && !AddSwitch(pModule, parts, pSwitch, SynthSwitchRect(), PanelRow(knobs.size())))
        return "the wave switch could not be made";
    return "";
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

// The poly synthesizer: the module's MIDI input to voices, each voice through the voice code and its
// envelope, summed, at the volume to two module outputs; four knobs and the wave switch are host
// parameters, and the front panel shows them.
std::string BuildSynthDemo(CInstCustom* pModule)
{
    std::vector<CInstPresetBase*> parameters;
    CInst* pMidi = AddInst(pModule, kAllInTypeId, {{2, 30}});
    CInst* pToVoices = AddInst(pModule, kMidiToVoicesTypeId, {{12, 30}});
    CInst* pVoices = AddInst(pModule, kVoicesTypeId, {{24, 30}});
    CInstStreamCode* pVoice = AddCode(pModule, kVoiceText, {{40, 30}});
    CInst* pEnvelope = AddInst(pModule, kEnvelopeTypeId, {{62, 50}});
    CInstStreamCode* pLevel = AddCode(pModule, kVoiceLevelText, {{74, 30}});
    CInst* pSum = AddInst(pModule, kPolyToMonoTypeId, {{98, 30}});
    CInstStreamCode* pVolume = AddCode(pModule, kVolumeText, {{108, 30}});
    if (!pMidi || !pToVoices || !pVoices || !pVoice || !pEnvelope || !pLevel || !pSum || !pVolume)
        return "a part of the synthesizer was not made (or its code did not compile)";
    if (pVoice->GetInputCount() != 7 || pVoice->GetOutputCount() != 3)
        return "the voice code has other connectors";
    bool ok = Link(pModule, pMidi, 0, pToVoices, 0) && Link(pModule, pToVoices, 0, pVoices, 0) &&
              Link(pModule, pVoices, kVoicesFrequency, pVoice, 0) && Link(pModule, pVoices, kVoicesGate, pVoice, 1) &&
              Link(pModule, pVoices, kVoicesVelocity, pVoice, 2) && Link(pModule, pVoice, 2, pEnvelope, 0) &&
              Link(pModule, pVoice, 1, pLevel, 0) && Link(pModule, pEnvelope, 0, pLevel, 1) &&
              Link(pModule, pLevel, 1, pSum, 0) && Link(pModule, pSum, 0, pVolume, 0);
    if (!ok)
        return "the voice's parts could not be linked";
    for (int channel = 0; channel < 2; ++channel) {
        CInst* pOut = AddInst(pModule, kAllOutTypeId, {{132, 30.0f + 4 * static_cast<float>(channel)}});
        if (!Link(pModule, pVolume, 1 + channel, pOut, 0))
            return "the module's outputs could not be made";
    }
    if (pModule->GetInputCount() != 1 || pModule->GetInput(0)->GetType() != kConnectorMidi)
        return "the module has no MIDI input";

    CInst* pManager = AddInst(pModule, kPresetManagerTypeId, {{2, 60}});
    if (!pManager || pManager->GetOutputCount() < 1)
        return "no preset manager";
    // Cutoff, resonance and release are the voice code's inputs 3 to 5, the volume the volume code's 1.
    const std::pair<CInst*, int> targets[] = {{pVoice, 3}, {pVoice, 4}, {pVoice, 5}, {pVolume, 1}};
    float x = 30;
    for (size_t i = 0; i < std::size(kSynthKnobs); ++i, x += 26) {
        CInstPresetBase* p = AddParameter(pModule, pManager, kSynthKnobs[i].pszName, kSynthKnobs[i].value, {{x, 60}});
        if (!p || !Link(pModule, p, 0, targets[i].first, targets[i].second))
            return std::string("the parameter ") + kSynthKnobs[i].pszName + " could not be made";
        parameters.push_back(p);
    }
    auto* pWave = dynamic_cast<CInstPresetBase*>(AddInst(pModule, kPresetBoolTypeId, {{x, 60}}));
    CInst* pWaveName = AddText(pModule, "Square", {{x - 12, 60}});
    if (!pWave || !pWaveName || !Link(pModule, pManager, 0, pWave, 0) || !Link(pModule, pWaveName, 0, pWave, 2) ||
        !Link(pModule, pWave, 0, pVoice, 6))
        return "the wave switch could not be made";
    parameters.push_back(pWave);
    return AddKnobPanel(pModule, std::vector<CInstPresetBase*>(parameters.begin(), parameters.begin() + kSynthKnobCount),
                        parameters[kSynthKnobCount], kSynthPanelWidth);
}

// The tone demo.
std::string BuildToneDemo(CInstCustom* pModule)
{
    CInstStreamCode* pTone = AddCode(pModule, kToneText, {{4, 4}});
    CInstStreamCode* pTremolo = AddCode(pModule, kTremoloText, {{30, 4}});
    CInstStreamCode* pMix = AddCode(pModule, kMixText, {{56, 4}});
    if (!pTone || !pTremolo || !pMix || pMix->GetInputCount() < 3 || pMix->GetOutputCount() < 3) {
        return "a code component did not compile";
    }
    pModule->AddLink(pTone->GetOutput(1), pTremolo->GetInput(0))->NotifyEnds();
    // Half depth and half gain: the tremolo swings between 0.25 and 0.5 of the tone.
    const SAt managerAt{{4, 30}};
    CInst* pManager = CreateInstById(kPresetManagerTypeId, pModule, managerAt.xy);
    if (!pManager || pManager->GetOutputCount() < 1) {
        return "no preset manager";
    }
    pModule->GetModuleContents().AddInst(pManager);
    CInstPresetBase* pGain = AddParameter(pModule, pManager, "Gain", 0.5f, {{30, 30}});
    CInstPresetBase* pDepth = AddParameter(pModule, pManager, "Tremolo Depth", 0.5f, {{54, 30}});
    if (!pGain || !pDepth || pTremolo->GetInputCount() < 3) {
        return "the host parameters could not be made";
    }
    pModule->AddLink(pDepth->GetOutput(0), pTremolo->GetInput(1))->NotifyEnds();
    pModule->AddLink(pGain->GetOutput(0), pTremolo->GetInput(2))->NotifyEnds();
    pModule->AddLink(pTremolo->GetOutput(1), pMix->GetInput(0))->NotifyEnds();
    for (int channel = 0; channel < 2; ++channel) {
        // Channel 0 above channel 1: module connectors are numbered by their inner places.
        const SAt inAt{{70, 26.0f + 4 * static_cast<float>(channel)}}, outAt{{84, 4.0f + 4 * static_cast<float>(channel)}};
        CInst* pIn = CreateInstById(kAllInTypeId, pModule, inAt.xy);
        CInst* pOut = CreateInstById(kAllOutTypeId, pModule, outAt.xy);
        if (!pIn || !pOut || pIn->GetOutputCount() < 1 || pOut->GetInputCount() < 1) {
            return "the module's inputs and outputs could not be made";
        }
        pModule->GetModuleContents().AddInst(pIn);
        pModule->GetModuleContents().AddInst(pOut);
        pModule->AddLink(pIn->GetOutput(0), pMix->GetInput(1 + channel))->NotifyEnds();
        pModule->AddLink(pMix->GetOutput(1 + channel), pOut->GetInput(0))->NotifyEnds();
    }

    const SAt deviceAt{{84, 14}};
    CInst* pDevice = CreateInstById(kTypeIdStreamDirectSoundOut, pModule, deviceAt.xy);
    if (!pDevice || pDevice->GetInputCount() < 2) {
        return "no device output";
    }
    pModule->GetModuleContents().AddInst(pDevice);
    for (int channel = 0; channel < 2; ++channel)
        pModule->AddLink(pMix->GetOutput(1 + channel), pDevice->GetInput(channel))->NotifyEnds();

    return AddKnobPanel(pModule, {pGain, pDepth}, nullptr, kTonePanelWidth);
}

Gdiplus::RectF SynthKnobRect(int n) { return Gdiplus::RectF(3.0f + 11.0f * static_cast<float>(n), 4.0f, 8.0f, 8.0f); }
Gdiplus::RectF SynthSwitchRect() { return Gdiplus::RectF(46.0f, 4.0f, 3.0f, 8.0f); }
